// A plain top-level window for tests that need an owner or a main window over which dialogs
// and boxes run.
#pragma once

#include "platform/Wnd.h"

struct OwnerWindow : CWnd {
    bool Make() {
        return CreateEx(0, nullptr, "Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200,
                        nullptr, 0);
    }
};
