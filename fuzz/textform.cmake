find_package(ZLIB REQUIRED)
pagemole_add_fuzzer(textform SOURCES textform_fuzz.cpp LIBS pagemole_core ZLIB::ZLIB)
