pagemole_add_fuzzer(document SOURCES document_fuzz.cpp LIBS pagemole_core)
