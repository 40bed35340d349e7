pagemole_add_fuzzer(bookmarks SOURCES bookmarks_fuzz.cpp LIBS pagemole_core)
