#pragma once
// The window's part of the program, in a module of its own: only a run with a window loads it, and with
// it the widget, font and screen libraries.

// The module's file name, beside the program in the build and in the library folder once installed.
inline constexpr const char* WindowModuleName = "pagemole_window.so";
inline constexpr const char* WindowMainSymbol = "PagemoleWindowMain";

// Installs the widget seams, runs the start-up sequence with the main window and the event loop; returns
// the program's exit code.
extern "C" int PagemoleWindowMain(int argc, char* argv[]);
