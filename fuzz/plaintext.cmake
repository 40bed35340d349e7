pagemole_add_fuzzer(plaintext SOURCES plaintext_fuzz.cpp LIBS pagemole_core)
