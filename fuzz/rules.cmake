pagemole_add_fuzzer(rules SOURCES rules_fuzz.cpp LIBS pagemole_core)
