// CGioLibrary: the desktop's file library (trash, default applications, the mount table), loaded
// the first time one of its functions is called instead of at the program's start, where it and
// the libraries beneath it took about a third of the time to the first painted window.
//
// The program calls the library's functions by their own names, as declared in its headers;
// GioLibrary.cpp defines each of those this program uses as a stand-in that loads the library
// once and passes the call on. A function of the library not among them fails to link: add it
// there. Where the library cannot be loaded, each stand-in returns what the function returns
// on failure (null, false, 0), so the action that needed it fails as one the desktop refused.
#pragma once

class CGioLibrary {
public:
    // The address of the library's function `name`, the library loaded on the first call (by
    // any thread); null when the library or the function is missing.
    static void* Symbol(const char* name);
};
