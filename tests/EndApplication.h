// Ends the application a test started: the main window closes as the user would close it,
// then the application lets go of its view and document.
#pragma once

#include "app/MainFrame.h"
#include "app/QuiltmapperApp.h"

inline void EndApplication() {
    if (theApp.mainFrame != nullptr)
        theApp.mainFrame->OnClose();
    theApp.ExitInstance();
}
