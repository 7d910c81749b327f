// CStatusBar: a one-line bar along the bottom of a frame that shows one text, plainly, on the
// desktop's window face with an etched line above it. A text wider than the bar loses its
// middle, so both ends of a long path stay readable. Its owner places it; it takes no focus and
// no input.
#pragma once

#include "platform/Wnd.h"

#include <string>

class CStatusBar : public CWnd {
    QM_DECLARE_DYNAMIC(CStatusBar)
public:
    CStatusBar();
    ~CStatusBar() override;

    // Creates the empty bar as a visible child of `parent` with the child-window id. False
    // when the parent has no window.
    bool Create(CWnd* parent, UINT id);
    // The height the bar needs for one line of the desktop's font.
    int GetBarHeight() const;
    // Shows `text` (the file system's bytes of names are shown as UTF-8); the bar is drawn again
    // only when the text changes.
    void SetText(const std::string& text);
    // The text shown now.
    const std::string& GetText() const { return m_text; }

private:
    std::string m_text;
};
