/*
 * Gives top-level windows their default behaviour: a resize leads to a new layout, unhandled
 * commands go on to the application, and the end of the window deletes the object. The
 * application's m_pMainWnd decides whether that end also quits the program.
 */
#include "platform/FrameWnd.h"

#include "platform/Resources.h"
#include "platform/WinApp.h"
#include "platform/WndImpl.h"

#include <QIcon>
#include <QPixmap>

QM_IMPLEMENT_DYNAMIC(CFrameWnd, CWnd, 0xFFFF)

CFrameWnd::CFrameWnd() = default;
CFrameWnd::~CFrameWnd() = default;

void CFrameWnd::RecalcLayout(bool) {}

bool CFrameWnd::PreCreateWindow(CREATESTRUCT& cs) {
    // The frame class has a sunken client edge unless a derived frame removes it.
    cs.dwExStyle |= WS_EX_CLIENTEDGE;
    return true;
}

void CFrameWnd::OnSize(UINT type, int, int) {
    if (type != SIZE_MINIMIZED)
        RecalcLayout();
}

bool CFrameWnd::OnCommand(UINT id) {
    if (CWnd::OnCommand(id))
        return true;
    CWinApp* app = AfxGetApp();
    return app != nullptr && app->OnCmdMsg(id);
}

// The object must come from `new`, and nothing may touch it after this call. m_pMainWnd is cleared
// first so that it does not point at freed memory.
void CFrameWnd::PostNcDestroy() {
    CWinApp* app = AfxGetApp();
    if (app != nullptr && app->m_pMainWnd == this) {
        app->m_pMainWnd = nullptr;
        app->PostQuitMessage(0);
    }
    delete this;
}

bool CFrameWnd::LoadIcon(UINT id) {
    // Only the low 16 bits number the resource: 0x10080 loads number 128.
    QImage image = LoadResourceImage(static_cast<int>(id & 0xFFFF));
    if (image.isNull() || Impl() == nullptr)
        return false;
    Impl()->widget->setWindowIcon(QIcon(QPixmap::fromImage(image)));
    m_hasIcon = true;
    return true;
}

// The program defines no menus or accelerator tables.
bool CFrameWnd::LoadMenu(UINT) {
    return false;
}
bool CFrameWnd::LoadAccelTable(UINT) {
    return false;
}
