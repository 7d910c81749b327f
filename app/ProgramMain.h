// The program's entry: reads the command line, answers --help and --version without starting
// the window system, refuses unusable arguments with exit code 2, and otherwise runs the
// application, which scans the folder given (if any) once its window is up.
#pragma once

int QuiltmapperMain(int argc, char** argv);
