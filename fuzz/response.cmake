pagemole_add_fuzzer(response SOURCES response_fuzz.cpp LIBS pagemole_core)
