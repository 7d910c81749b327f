// The program's entry: reads the command line, answers --help and --version without starting
// the window system, refuses unusable arguments with exit code 2, and otherwise runs the
// application, which scans the folder given (if any) once its window is up.
#pragma once

int QuiltmapperMain(int argc, char** argv);

// For the executable's .preinit_array, which runs before the libraries' start-up code (about
// half a millisecond of a start): when the command line opens the window (and names no folder,
// which may yet be refused), begins reading the font configuration the window needs, so that
// the reading has that much of a head start.
void QuiltmapperEarlyStart(int argc, char** argv, char** env);

// The entry in the executable's .preinit_array: QM_EARLY_START at namespace scope of its main.
#define QM_EARLY_START                                                                     \
    __attribute__((section(".preinit_array"), used)) static void (*const qmEarlyStart)(     \
        int, char**, char**) = QuiltmapperEarlyStart
