pagemole_add_fuzzer(devtools SOURCES devtools_fuzz.cpp LIBS pagemole_core)
