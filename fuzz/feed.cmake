pagemole_add_fuzzer(feed SOURCES feed_fuzz.cpp LIBS pagemole_core)
