// CWnd: a window of the program, child or top-level.
//
// A CWnd object exists before and after its window: Create/CreateEx make the window (false on
// failure), DestroyWindow ends it. Window events reach the virtual handlers below, whose base
// bodies do the window system's default processing. Windows that draw themselves keep a back
// buffer of their client size (see DC.h); paints and window DCs draw into it.
//
// Children are kept in a stable z-order: the order of creation, first created first.
#pragma once

#include "platform/CmdTarget.h"

#include <string>
#include <vector>

class CDC;
struct WndImpl;

// Whether VK_SHIFT or VK_CONTROL is held: the high bit is set when it is (during a key
// handler, as the key event found it). Other keys read as not held.
short GetKeyState(int virtualKey);

class CWnd : public CCmdTarget {
    QM_DECLARE_DYNAMIC(CWnd)
public:
    CWnd();
    ~CWnd() override;

    // Creation. A child (WS_CHILD) needs a parent that has a window; `rect` is in the parent's
    // client coordinates. A top-level window's parent is its owner: it stays above the owner
    // and ends with it. Returns false when no window was made.
    bool Create(const char* className, const char* windowName, DWORD style, const CRect& rect,
                CWnd* parent, UINT id);
    bool CreateEx(DWORD exStyle, const char* className, const char* windowName, DWORD style, int x,
                  int y, int cx, int cy, CWnd* parent, UINT id);
    // Ends the window, its children and owned windows first. False when there was none or it
    // is ending already.
    bool DestroyWindow();

    bool IsWindow() const { return m_impl != nullptr; }

    // Style and identity.
    DWORD GetStyle() const { return m_style; }
    // Removes, then adds style bits; true when the style changed. Only what reads the style
    // when it acts follows (a list's sorting of the items inserted later); what creation made
    // of the style stays.
    bool ModifyStyle(DWORD remove, DWORD add);
    DWORD GetExStyle() const { return m_exStyle; }
    UINT GetDlgCtrlID() const { return m_id; }
    CWnd* GetParent() const { return m_parent; }

    // Geometry. Window rectangles are in screen coordinates; the client rectangle starts at 0, 0.
    // Without a window: SetWindowPos returns false, the rectangles are empty, points unchanged.
    bool SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags);
    void MoveWindow(int x, int y, int cx, int cy) {
        SetWindowPos(nullptr, x, y, cx, cy, SWP_NOZORDER);
    }
    void GetClientRect(CRect* rect) const;
    void GetWindowRect(CRect* rect) const;
    void ScreenToClient(CPoint* p) const;
    void ClientToScreen(CPoint* p) const;

    // Children, in z-order; null where there is no such window.
    CWnd* GetWindow(UINT relation) const;
    CWnd* GetDlgItem(int id) const;
    const std::vector<CWnd*>& Children() const { return m_children; }

    // State. ShowWindow returns whether the window was visible before, EnableWindow whether it
    // was disabled before, SetFocus the window that had the focus (null for none).
    bool ShowWindow(int cmd);
    bool IsWindowVisible() const;
    void UpdateWindow();
    bool EnableWindow(bool enable);
    bool IsWindowEnabled() const;
    CWnd* SetFocus();
    bool HasFocus() const;
    void SetForegroundWindow();
    void BringWindowToTop();
    void SetWindowText(const std::string& text);
    std::string GetWindowText() const;
    void SetDlgItemText(int id, const std::string& text);
    void SetDlgItemInt(int id, UINT value, bool isSigned = true);

    // Painting: marks the client area (or a part) for the next paint.
    void Invalidate(bool erase = true);
    void InvalidateRect(const CRect* rect, bool erase = true);
    bool GetUpdateRect(CRect* rect) const;
    // The window's own drawing surface, null for windows without one; give it back with
    // ReleaseDC, which deletes it.
    CDC* GetDC();
    void ReleaseDC(CDC* dc);

    // Commands reach the window here first; the base hands them to OnCmdMsg (a frame then to
    // the application object). True when handled; nothing goes on to the parent.
    virtual bool OnCommand(UINT id);
    // Sends a command to this window as a button or menu item would.
    void SendCommand(UINT id) { OnCommand(id); }
    // A control's notification (NM_DBLCLK, ...) with the control's id; true when handled.
    virtual bool OnNotify(UINT id, int code);

    // Message handlers.
    virtual bool PreCreateWindow(CREATESTRUCT& cs);
    virtual int OnCreate(CREATESTRUCT* cs);
    virtual void OnSize(UINT type, int cx, int cy);
    virtual void OnMove(int x, int y);
    virtual void OnWindowPosChanged(WINDOWPOS* wp);
    virtual void OnPaint();
    virtual bool OnEraseBkgnd(CDC* dc);
    virtual void OnParentNotify(UINT message, LPARAM lParam);
    virtual void OnClose();
    // A close request (the close box) while the window is disabled. The base ignores it: a
    // modal dialog or a long piece of work runs over the window and still needs it.
    virtual void OnCloseDisabled();
    virtual void OnDestroy();
    virtual void PostNcDestroy();
    virtual void OnActivateApp(bool active, DWORD threadId);
    virtual void OnSysCommand(UINT id, LPARAM lParam);
    virtual void OnLButtonDown(UINT flags, CPoint point);
    virtual void OnLButtonUp(UINT flags, CPoint point);
    virtual void OnLButtonDblClk(UINT flags, CPoint point);
    virtual void OnRButtonDown(UINT flags, CPoint point);
    virtual void OnRButtonUp(UINT flags, CPoint point);
    // The pointer moved over the window (with or without a button down), and left it.
    virtual void OnMouseMove(UINT flags, CPoint point);
    virtual void OnMouseLeave();
    virtual void OnKeyDown(UINT key, UINT repeat, UINT flags);

    // Layer internals, used by the platform's own classes.
    WndImpl* Impl() const { return m_impl; }
    // Every top-level window of the program, in creation order.
    static const std::vector<CWnd*>& TopLevelWindows();

protected:
    // Background colour used by the default OnEraseBkgnd; -1 for none (the window paints all).
    void SetBackgroundColor(long color) { m_background = color; }
    // For control classes: takes `impl` as this window, built by the layer.
    bool AttachImpl(WndImpl* impl, const CREATESTRUCT& cs);

public:
    // Layer internal: reports a changed position or size to OnWindowPosChanged.
    void SyncGeometry();

private:
    friend struct WndImpl;
    bool EndWindow(bool handlers);
    void DestroyChildren();
    void DestroyOwnedWindows();

    WndImpl* m_impl = nullptr;
    CWnd* m_parent = nullptr;
    std::vector<CWnd*> m_children;
    DWORD m_style = 0;
    DWORD m_exStyle = 0;
    UINT m_id = 0;
    long m_background = -1;
    bool m_failedCreation = false;
    bool m_destroying = false;
    CRect m_lastRect{0, 0, -1, -1}; // last reported position and size (parent coordinates)
};
