#include "platform/Dialog.h"

#include "platform/Controls.h"
#include "platform/DC.h"
#include "platform/FontSetup.h"
#include "platform/WinApp.h"
#include "platform/WndImpl.h"
#include "res/DialogTemplates.h"

#include <QApplication>
#include <QEventLoop>
#include <QFontMetrics>
#include <QScreen>

QM_IMPLEMENT_DYNAMIC(CDialog, CWnd, 0xFFFF)

namespace {
// The template's font: the desktop's default UI font, scaled when the template asks for
// another size than the usual 8 points.
QFont DialogFont(int pointSize) {
    QFont font = QApplication::font();
    if (pointSize > 0 && pointSize != 8) {
        if (font.pointSizeF() > 0)
            font.setPointSizeF(font.pointSizeF() * pointSize / 8.0);
        else if (font.pixelSize() > 0)
            font.setPixelSize(std::max(1, font.pixelSize() * pointSize / 8));
    }
    return font;
}

// a * b / c rounded half away from zero, as the window system scales dialog units.
int MulDiv(int a, int b, int c) {
    long long p = static_cast<long long>(a) * b;
    long long half = c / 2;
    return static_cast<int>(p >= 0 ? (p + half) / c : (p - half) / c);
}

// Check boxes are buttons too, but Enter on one presses the default button.
bool IsPushButton(const CWnd* w) {
    const DWORD type = w->GetStyle() & BS_TYPEMASK;
    return w->IsKindOf(QM_RUNTIME_CLASS(CButton)) &&
           (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON);
}
} // namespace

CDialog::CDialog(UINT templateId) : m_templateId(templateId) {}

// The window ends here, while the object is still a dialog, so that OnDestroy ends a modal run
// and takes the controls with it.
CDialog::~CDialog() {
    DestroyWindow();
}

CSize CDialog::GetDialogBaseUnits(int pointSize) {
    if (QApplication::instance() == nullptr)
        return CSize(6, 13);
    WaitForFontSetup();
    QFontMetrics fm(DialogFont(pointSize));
    int alphabet = fm.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    return CSize((alphabet / 26 + 1) / 2, fm.height());
}

void CDialog::MapDialogRect(CRect* rect) const {
    CSize units = m_baseUnits.cx > 0 ? m_baseUnits : GetDialogBaseUnits();
    rect->left = MulDiv(rect->left, units.cx, 4);
    rect->right = MulDiv(rect->right, units.cx, 4);
    rect->top = MulDiv(rect->top, units.cy, 8);
    rect->bottom = MulDiv(rect->bottom, units.cy, 8);
}

bool CDialog::Create(UINT templateId, CWnd* owner) {
    const DlgTemplate* tpl = FindDialogTemplate(templateId);
    if (tpl == nullptr || IsWindow() || QApplication::instance() == nullptr)
        return false;
    m_templateId = templateId;
    m_owner = owner != nullptr && owner->IsWindow() ? owner : nullptr;
    m_ownerAlive = m_owner != nullptr ? owner->Impl()->alive : nullptr;
    m_ended = false;
    m_result = 0;
    DeleteControls();
    m_baseUnits = GetDialogBaseUnits(tpl->pointSize);

    // Each coordinate is converted on its own, the size too.
    CRect size(0, 0, tpl->cx, tpl->cy);
    MapDialogRect(&size);
    CRect place(tpl->x, tpl->y, 0, 0);
    MapDialogRect(&place);
    int x = place.left, y = place.top;
    if (tpl->style & DS_CENTER) {
        QScreen* screen = QGuiApplication::primaryScreen();
        QRect area = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
        x = area.x() + (area.width() - size.Width()) / 2;
        y = area.y() + (area.height() - size.Height()) / 2;
    } else if (owner != nullptr && owner->IsWindow()) {
        CPoint origin(x, y);
        owner->ClientToScreen(&origin);
        x = origin.x;
        y = origin.y;
    }

    // Not a child of the owner's widget: disabling the owner must leave the dialog usable.
    if (!CreateEx(tpl->exStyle, nullptr, tpl->caption, tpl->style & ~WS_VISIBLE, x, y, size.Width(),
                  size.Height(), nullptr, 0))
        return false;
    QWidget* w = Impl()->widget;
    w->setFont(DialogFont(tpl->pointSize));
    if (!(tpl->style & WS_THICKFRAME))
        w->setFixedSize(size.Width(), size.Height());
    if (owner != nullptr && owner->IsWindow())
        KeepOver(w, owner);
    SetBackgroundColor(static_cast<long>(GetSysColor(COLOR_3DFACE)));
    Invalidate();

    for (std::size_t i = 0; i < tpl->itemCount; ++i) {
        const DlgItemTemplate& item = tpl->items[i];
        CRect r(item.x, item.y, item.cx, item.cy);
        MapDialogRect(&r);
        CRect px(r.left, r.top, r.left + r.right, r.top + r.bottom);
        if (std::unique_ptr<CWnd> control = CreateDialogControl(item, px, this))
            m_controls.push_back(std::move(control));
    }

    if (OnInitDialog()) {
        for (const auto& control : m_controls)
            if ((control->GetStyle() & WS_TABSTOP) && control->IsWindowEnabled()) {
                control->SetFocus();
                break;
            }
    }
    if (!IsWindow())
        return false;
    if ((tpl->style & WS_VISIBLE) && !m_ended) {
        ShowWindow(SW_SHOW);
        if (tpl->style & DS_SETFOREGROUND)
            SetForegroundWindow();
    }
    return true;
}

int CDialog::DoModal(CWnd* owner) {
    if (owner == nullptr && AfxGetApp() != nullptr)
        owner = AfxGetApp()->m_pMainWnd;
    if (m_loop != nullptr || !Create(m_templateId, owner))
        return -1;
    // The owner may end during the run (its object too): GetOwner tells whether it is there.
    bool reenable = GetOwner() != nullptr && owner->IsWindowEnabled();
    if (reenable)
        owner->EnableWindow(false);
    if (!m_ended && IsWindow()) {
        QEventLoop loop;
        m_loop = &loop;
        loop.exec(QEventLoop::DialogExec);
        m_loop = nullptr;
    }
    // The owner comes back before the dialog goes, so that it is the window that stays active.
    if (reenable && GetOwner() != nullptr)
        owner->EnableWindow(true);
    DestroyWindow();
    // Only EndDialog gives an answer; a run that the application's quit or the window's end
    // stopped has none.
    return m_ended ? m_result : -1;
}

void CDialog::EndDialog(int result) {
    m_result = result;
    m_ended = true;
    ShowWindow(SW_HIDE);
    if (m_loop != nullptr)
        m_loop->quit();
}

bool CDialog::OnInitDialog() {
    return true;
}

void CDialog::OnOK() {
    EndDialog(IDOK);
}

void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}

bool CDialog::OnCommand(UINT id) {
    if (CWnd::OnCommand(id))
        return true;
    if (id == static_cast<UINT>(IDOK)) {
        OnOK();
        return true;
    }
    if (id == static_cast<UINT>(IDCANCEL)) {
        OnCancel();
        return true;
    }
    return false;
}

void CDialog::OnKeyDown(UINT key, UINT, UINT) {
    int id = 0;
    if (key == VK_ESCAPE) {
        id = IDCANCEL;
    } else if (key == VK_RETURN) {
        id = IDOK;
        for (const auto& control : m_controls)
            if (IsPushButton(control.get()) &&
                (control->HasFocus() || (control->GetStyle() & BS_TYPEMASK) == BS_DEFPUSHBUTTON)) {
                id = static_cast<int>(control->GetDlgCtrlID());
                if (control->HasFocus())
                    break;
            }
    } else {
        return;
    }
    // A disabled button of that id keeps its key from acting.
    CWnd* button = GetDlgItem(id);
    if (button == nullptr || button->IsWindowEnabled())
        OnCommand(static_cast<UINT>(id));
}

void CDialog::OnClose() {
    CWnd* cancel = GetDlgItem(IDCANCEL);
    if (cancel == nullptr || cancel->IsWindowEnabled())
        OnCommand(static_cast<UINT>(IDCANCEL));
}

void CDialog::OnDestroy() {
    if (m_loop != nullptr)
        m_loop->quit();
    DeleteControls();
}

void CDialog::DeleteControls() {
    // Each control ends its own window and leaves the dialog's list of children.
    while (!m_controls.empty())
        m_controls.pop_back();
}
