pagemole_add_fuzzer(gif SOURCES gif_fuzz.cpp LIBS pagemole_core)
