#include "app/MainFrame.h"

#include "app/Commands.h"
#include "app/QuiltmapperApp.h"
#include "model/FolderTree.h"
#include "view/FolderView.h"

#include <cstdint>

QM_IMPLEMENT_DYNAMIC(CMainFrame, CExFrameWnd, 0xFFFF)

namespace {
constexpr int kToolBarTop = -2;
constexpr int kToolBarHeight = 30;
constexpr int kBandTop = 28;
} // namespace

CMainFrame::CMainFrame() = default;

CMainFrame::~CMainFrame() {
    // The toolbar goes while the frame is still whole, so its leaving is laid out by this class.
    if (toolBar.IsWindow())
        toolBar.DestroyWindow();
    // The view outlives the frame; it must not report to a toolbar that is gone.
    if (theApp.view != nullptr && theApp.view->buttons == &toolBar)
        theApp.view->buttons = nullptr;
    if (theApp.mainFrame == this)
        theApp.mainFrame = nullptr;
}

int CMainFrame::OnCreate(CREATESTRUCT* cs) {
    if (CExFrameWnd::OnCreate(cs) == -1)
        return -1;
    if (!toolBar.Create(this))
        return -1;
    return 0;
}

void CMainFrame::RecalcLayout(bool) {
    if (m_bInRecalcLayout || !IsWindow())
        return;
    CWnd* child = GetWindow(GW_CHILD);
    if (child == nullptr)
        return;
    m_bInRecalcLayout = true;
    CWnd* first = child->GetWindow(GW_HWNDFIRST);
    CWnd* last = child->GetWindow(GW_HWNDLAST);
    CRect client;
    GetClientRect(&client);
    const std::int32_t w = client.Width();
    const std::int32_t h = client.Height();
    toolBar.SetWindowPos(nullptr, 0, kToolBarTop, w, kToolBarHeight, SWP_NOZORDER | SWP_NOACTIVATE);

    std::int32_t n = 0;
    for (CWnd* c = first; c != nullptr; c = c->GetWindow(GW_HWNDNEXT)) {
        if (c != &toolBar)
            ++n;
        if (c == last)
            break;
    }
    std::int32_t i = 0;
    for (CWnd* c = first; c != nullptr && i < n; c = c->GetWindow(GW_HWNDNEXT)) {
        if (c == &toolBar)
            continue;
        std::int32_t x = (i * w) / n;
        std::int32_t next = ((i + 1) * w) / n;
        c->SetWindowPos(nullptr, x, kBandTop, next - x, h - kBandTop, SWP_NOZORDER);
        ++i;
    }
    m_bInRecalcLayout = false;
}

void CMainFrame::OnSysCommand(UINT id, LPARAM lParam) {
    if (id == ID_APP_ABOUT) {
        ShowAboutBox();
        return;
    }
    CExFrameWnd::OnSysCommand(id, lParam);
}

void CMainFrame::OnActivateApp(bool active, DWORD) {
    if (active && theApp.view != nullptr)
        theApp.view->OnUpdate(theApp.document);
}

bool CMainFrame::OnEraseBkgnd(CDC*) {
    return true;
}

// The about box comes with the program's dialogs.
void CMainFrame::ShowAboutBox() {}
