// The desktop's font configuration, read on another core while the program starts.
//
// Reading it (some sixty configuration files and the font caches) is a good part of the time to
// the first painted window, and nothing before the first text is measured needs it. The window
// system's start and the first windows are made meanwhile.
#pragma once

// Begins reading the font configuration on a thread of its own, kept off the core the caller
// runs on (a new thread otherwise waits for the busy starting thread's core). Nothing happens
// on a single core, where no font library is loaded, or when it has begun already. It uses no
// object that needs a constructor, so it may run before the program's and the libraries' own
// start-up code.
void StartFontSetup();

// Waits until the configuration StartFontSetup began to read is read; at once when nothing is
// under way. Whatever measures or draws text first calls it: reading the configuration there as
// well while the thread is at it would do the work twice.
void WaitForFontSetup();

// Waits for the thread StartFontSetup started to end; the program calls it before it ends.
void EndFontSetup();

// Calls EndFontSetup when it goes out of scope: for the program's main and the window's start,
// which may end early (a refused folder, no display).
struct FontSetupEnd {
    FontSetupEnd() = default;
    FontSetupEnd(const FontSetupEnd&) = delete;
    FontSetupEnd& operator=(const FontSetupEnd&) = delete;
    ~FontSetupEnd() { EndFontSetup(); }
};
