/*
 * Runs a top-level frame window that lays its children out in equal columns and publishes its
 * position through the event hub. Word of a child's creation or destruction reaches
 * OnParentNotify, which calls RecalcLayout, and that passes the client height to ArrangeColumns.
 * Two members carry state between these steps: leavingChild names the child to leave out, and
 * m_bInRecalcLayout turns away nested layouts. The hub calls back through static functions that
 * receive the frame as their owner, so the destructor must remove what the constructor registered.
 */
#include "framework/ExFrameWnd.h"

#include "framework/EventHub.h"

#include <algorithm>

QM_IMPLEMENT_DYNAMIC(CExFrameWnd, CFrameWnd, 0xFFFF)

CExFrameWnd::CExFrameWnd() {
    m_bInRecalcLayout = false;
    theEventHub.AddProvider("MainFrame Pos", this, &CExFrameWnd::GetFramePos);
    theEventHub.AddListener("MainFrame Create", this, &CExFrameWnd::OnMainFrameCreate);
}

CExFrameWnd::~CExFrameWnd() {
    theEventHub.RemoveOwner(this);
}

void CExFrameWnd::CreateFrame(const char* className, const char* title, UINT resourceId,
                              CWnd* parent, bool show) {
    if (!CreateEx(0, className, title, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                  CW_USEDEFAULT, CW_USEDEFAULT, parent, 0))
        return;
    // Only the low 16 bits number the resources: 0x20068 loads 0x0068.
    UINT id = resourceId & 0xFFFF;
    LoadIcon(id);
    LoadMenu(id);
    LoadAccelTable(id);
    if (show) {
        ShowWindow(SW_SHOWNORMAL);
        UpdateWindow();
    }
}

bool CExFrameWnd::PreCreateWindow(CREATESTRUCT& cs) {
    CFrameWnd::PreCreateWindow(cs);
    // Cleared after the base call, so the edge stays off even where the base class asks for it.
    cs.dwExStyle &= ~WS_EX_CLIENTEDGE;
    return true;
}

int CExFrameWnd::OnCreate(CREATESTRUCT* cs) {
    if (CFrameWnd::OnCreate(cs) == -1)
        return -1;
    SetFocus();
    return 0;
}

void CExFrameWnd::OnParentNotify(UINT message, LPARAM lParam) {
    CFrameWnd::OnParentNotify(message, lParam);
    UINT event = LOWORD(message);
    if (event != WM_CREATE && event != WM_DESTROY)
        return;
    // A child is told of before it leaves the child list: the one that goes gets no column.
    CWnd* before = leavingChild;
    if (event == WM_DESTROY)
        leavingChild = reinterpret_cast<CWnd*>(lParam);
    RecalcLayout(true);
    // The former value is put back, not null, so a notification nested in another's layout does
    // not make the outer one forget its child.
    leavingChild = before;
}

void CExFrameWnd::OnWindowPosChanged(WINDOWPOS* wp) {
    if (moveEvent != nullptr)
        theEventHub.Notify(moveEvent, this);
    CFrameWnd::OnWindowPosChanged(wp);
}

void CExFrameWnd::RecalcLayout(bool) {
    // Moving a child can lead back here, and the nested call then returns at once. The flag is set
    // only after the last early return, so none of them leaves it set, which would block later
    // layouts.
    if (m_bInRecalcLayout || !IsWindow())
        return;
    if (GetWindow(GW_CHILD) == nullptr)
        return;
    m_bInRecalcLayout = true;
    CRect client;
    GetClientRect(&client);
    ArrangeColumns(0, client.Height(), leavingChild);
    m_bInRecalcLayout = false;
}

void CExFrameWnd::ArrangeColumns(std::int32_t top, std::int32_t height, const CWnd* skip) {
    // The braces select the initializer_list overload; without them this function would call
    // itself without end.
    ArrangeColumns(top, height, {skip});
}

void CExFrameWnd::ArrangeColumns(std::int32_t top, std::int32_t height,
                                 std::initializer_list<const CWnd*> skipped) {
    auto skip = [&skipped](const CWnd* c) {
        return std::find(skipped.begin(), skipped.end(), c) != skipped.end();
    };
    CWnd* child = GetWindow(GW_CHILD);
    if (child == nullptr)
        return;
    CWnd* first = child->GetWindow(GW_HWNDFIRST);
    CWnd* last = child->GetWindow(GW_HWNDLAST);
    CRect client;
    GetClientRect(&client);
    const std::int32_t w = client.Width();
    std::int32_t n = 0;
    for (CWnd* c = first; c != nullptr; c = c->GetWindow(GW_HWNDNEXT)) {
        if (!skip(c))
            ++n;
        if (c == last)
            break;
    }
    // Truncating divisions: the columns tile the whole width, the rightmost take the remainder.
    std::int32_t i = 0;
    // When all children are skipped, n is 0 and the loop does not start, which also keeps the
    // divisions from dividing by zero.
    for (CWnd* c = first; c != nullptr && i < n; c = c->GetWindow(GW_HWNDNEXT)) {
        if (skip(c))
            continue;
        // With w = 100 and n = 3 the columns start at 0, 33 and 66 and are 33, 33 and 34 wide.
        // Taking the width from the next start leaves neither gap nor overlap.
        std::int32_t x = (i * w) / n;
        std::int32_t next = ((i + 1) * w) / n;
        c->SetWindowPos(nullptr, x, top, next - x, height, SWP_NOZORDER);
        ++i;
    }
}

void CExFrameWnd::OnMainFrameCreate(void* owner, CEvent*, void*) {
    static_cast<CExFrameWnd*>(owner)->moveEvent = theEventHub.GetEvent("MainFrame Move");
}

std::intptr_t CExFrameWnd::GetFramePos(void* owner, CEvent*) {
    auto* rect = new CRect(0, 0, 0, 0);
    auto* frame = static_cast<CExFrameWnd*>(owner);
    if (frame->IsWindow())
        frame->GetWindowRect(rect);
    return reinterpret_cast<std::intptr_t>(rect);
}
