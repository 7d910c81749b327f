/*
 * Arranges the toolbar, the view's band and the status bar, and turns keys and window events into
 * commands or calls on the application object. The bars are created in OnCreate, placed again by
 * each layout that runs, and destroyed in the destructor. The destructor also clears the pointers
 * through which the view and theApp could still reach this frame.
 */
#include "app/MainFrame.h"

#include "app/AboutDialog.h"
#include "app/QuiltmapperApp.h"
#include "model/FolderTree.h"
#include "res/Commands.h"
#include "view/FolderView.h"

#include <algorithm>

QM_IMPLEMENT_DYNAMIC(CMainFrame, CExFrameWnd, 0xFFFF)

namespace {
constexpr int kToolBarTop = -2;
constexpr int kToolBarHeight = 30;
constexpr int kBandTop = 28;
constexpr UINT kStatusBarId = 0xE801;
} // namespace

CMainFrame::CMainFrame() = default;

CMainFrame::~CMainFrame() {
    // The toolbar goes while the frame is still whole, so its leaving is laid out by this class.
    if (toolBar.IsWindow())
        toolBar.DestroyWindow();
    if (statusBar.IsWindow())
        statusBar.DestroyWindow();
    // The view outlives the frame; it must not report to bars that are gone.
    if (theApp.view != nullptr && theApp.view->buttons == &toolBar)
        theApp.view->buttons = nullptr;
    if (theApp.view != nullptr && theApp.view->statusBar == &statusBar)
        theApp.view->statusBar = nullptr;
    // Cleared only if it names this frame, so destroying another one leaves the registered frame
    // in place.
    if (theApp.mainFrame == this)
        theApp.mainFrame = nullptr;
}

int CMainFrame::OnCreate(CREATESTRUCT* cs) {
    if (CExFrameWnd::OnCreate(cs) == -1)
        return -1;
    if (!toolBar.Create(this))
        return -1;
    if (!statusBar.Create(this, kStatusBarId))
        return -1;
    return 0;
}

void CMainFrame::RecalcLayout(bool) {
    // The flag stays set during the whole arrangement, so a request raised by moving a child
    // returns here and does not recurse.
    if (m_bInRecalcLayout || !IsWindow())
        return;
    if (GetWindow(GW_CHILD) == nullptr)
        return;
    m_bInRecalcLayout = true;
    CRect client;
    GetClientRect(&client);
    // Taller where the desktop's larger text makes the buttons taller.
    const int barHeight = std::max(kToolBarHeight, toolBar.GetButtonSize().cy + 8);
    // The band moves down by as much as the bar grows: a bar of 30 at y -2 ends at 28, one of 36
    // at 28 + 36 - 30 = 34.
    const int bandTop = kBandTop + barHeight - kToolBarHeight;
    toolBar.SetWindowPos(nullptr, 0, kToolBarTop, client.Width(), barHeight,
                         SWP_NOZORDER | SWP_NOACTIVATE);
    const int statusHeight = statusBar.IsWindow() ? statusBar.GetBarHeight() : 0;
    if (statusBar.IsWindow())
        statusBar.SetWindowPos(nullptr, 0, client.Height() - statusHeight, client.Width(),
                               statusHeight, SWP_NOZORDER | SWP_NOACTIVATE);
    // The height stops at 0 when the window is too low for both bars.
    ArrangeColumns(bandTop, std::max(client.Height() - bandTop - statusHeight, 0),
                   {&toolBar, &statusBar});
    // A return added above without clearing this flag would block every later layout.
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

void CMainFrame::OnKeyDown(UINT key, UINT, UINT) {
    // The high bit of GetKeyState means the key is held down. A key with its own case never
    // reaches the map, even with the wrong modifier: O without Ctrl and Ctrl+G do nothing.
    const bool ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
    switch (key) {
    case 'O':
        if (ctrl)
            SendCommand(ID_FILE_OPEN);
        break;
    case VK_F5:
        SendCommand((GetKeyState(VK_SHIFT) & 0x8000) != 0 ? ID_RESCAN_FOLDER : ID_RESCAN_DRIVE);
        break;
    case VK_BACK:
        SendCommand(ID_ZOOM_OUT);
        break;
    case VK_HOME:
        SendCommand(ID_ZOOM_FULL);
        break;
    case 'G':
        if (!ctrl)
            SendCommand(ID_SHOW_GROWTH);
        break;
    default:
        // The key is handed over by a direct call, so a disabled view has to be ruled out here.
        if (theApp.view != nullptr && theApp.view->IsWindow() && theApp.view->IsWindowEnabled())
            theApp.view->HandleKey(key);
        break;
    }
}

void CMainFrame::OnCloseDisabled() {
    theApp.CloseAfterScan();
}

bool CMainFrame::OnEraseBkgnd(CDC*) {
    return true;
}

void CMainFrame::ShowAboutBox() {
    CAboutDialog about;
    about.DoModal(this);
}
