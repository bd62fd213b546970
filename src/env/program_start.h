#pragma once
// What a program started from a command line needs first: its arguments as text, and on
// Windows the console of the program that started it. Implemented per platform
// (program_start_posix.cpp, program_start_win32.cpp).

#include <string>
#include <vector>

namespace vellmorn {

// The arguments after the program's name, as text: from the wide command line on Windows,
// whatever the code page; the bytes as the system gave them elsewhere.
std::vector<std::string> program_arguments(int argc, char** argv);

// On Windows: COM for the program's first thread, and the security of COM's calls for the
// whole process (com_security_win32.h), before anything calls out of the process. window:
// the thread is the window's, in a single-threaded apartment as Qt's needs; else it runs the
// command line's job, in the multithreaded one that the shadow copy service is called from.
// Elsewhere nothing.
void prepare_com(bool window);

// On Windows a program with a window has no console: started from one, it writes there
// once attached to it; started by a double click or Task Scheduler it shows nothing.
// Elsewhere standard output already is where the program was started.
void attach_to_parent_console();

}  // namespace vellmorn
