pagemole_add_fuzzer(settings SOURCES settings_fuzz.cpp LIBS pagemole_core)
