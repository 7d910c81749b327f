#include "platform/Controls.h"

#include "platform/ListCtrl.h"
#include "platform/WndImpl.h"
#include "res/DialogTemplates.h"

#include <QFontMetrics>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>

QM_IMPLEMENT_DYNAMIC(CStatic, CWnd, 0xFFFF)
QM_IMPLEMENT_DYNAMIC(CButton, CWnd, 0xFFFF)
QM_IMPLEMENT_DYNAMIC(CProgressCtrl, CWnd, 0xFFFF)

namespace {
struct StaticImpl : WndImpl {
    int templateWidth = 0;
    void SetText(const QString& text) override {
        auto* label = static_cast<QLabel*>(widget);
        label->setText(text);
        FitText();
    }
    QString Text() const override { return static_cast<QLabel*>(widget)->text(); }

    // Grows the label to its text's width (never beyond the parent), or back to its own width.
    void FitText() {
        auto* label = static_cast<QLabel*>(widget);
        int need = QFontMetrics(label->font()).horizontalAdvance(label->text());
        int width = templateWidth;
        if (need > templateWidth && label->parentWidget() != nullptr)
            width = std::max(templateWidth,
                             std::min(need, label->parentWidget()->width() - label->x()));
        if (width != label->width())
            label->resize(width, label->height());
    }
};

struct ButtonImpl : WndImpl {
    void SetText(const QString& text) override { static_cast<QPushButton*>(widget)->setText(text); }
    QString Text() const override { return static_cast<QPushButton*>(widget)->text(); }
};

QProgressBar* Bar(const CWnd* wnd) {
    return wnd->Impl() != nullptr ? static_cast<QProgressBar*>(wnd->Impl()->widget) : nullptr;
}
} // namespace

// ---- CStatic ----

bool CStatic::Create(const char* text, DWORD style, const CRect& rect, CWnd* parent, UINT id) {
    if (!CanCreateChild(this, parent))
        return false;
    auto* impl = new StaticImpl;
    impl->wnd = this;
    impl->templateWidth = std::max(rect.Width(), 0);
    auto* label = new QLabel(parent->Impl()->widget);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(false);
    label->setContentsMargins(0, 0, 0, 0);
    Qt::Alignment horizontal = Qt::AlignLeft;
    if ((style & SS_TYPEMASK) == SS_CENTER)
        horizontal = Qt::AlignHCenter;
    else if ((style & SS_TYPEMASK) == SS_RIGHT)
        horizontal = Qt::AlignRight;
    label->setAlignment(horizontal | Qt::AlignTop);
    impl->widget = label;
    return AttachImpl(impl, ChildCreateStruct(text, style, rect, parent, id));
}

// ---- CButton ----

bool CButton::Create(const char* text, DWORD style, const CRect& rect, CWnd* parent, UINT id) {
    if (!CanCreateChild(this, parent))
        return false;
    auto* impl = new ButtonImpl;
    impl->wnd = this;
    auto* button = new QPushButton(parent->Impl()->widget);
    button->setAutoDefault(false);
    button->setDefault((style & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
    button->setFocusPolicy((style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
    impl->widget = button;
    impl->notify = QObject::connect(button, &QPushButton::clicked, [this] {
        WndDispatchGuard guard; // the command may end the dialog and with it this button
        if (CWnd* owner = GetParent())
            owner->OnCommand(GetDlgCtrlID());
    });
    return AttachImpl(impl, ChildCreateStruct(text, style, rect, parent, id));
}

void CButton::Click() {
    if (Impl() != nullptr)
        static_cast<QPushButton*>(Impl()->widget)->click();
}

// ---- CProgressCtrl ----

bool CProgressCtrl::Create(DWORD style, const CRect& rect, CWnd* parent, UINT id) {
    if (!CanCreateChild(this, parent))
        return false;
    auto* impl = new WndImpl;
    impl->wnd = this;
    auto* bar = new QProgressBar(parent->Impl()->widget);
    bar->setRange(0, 100); // the window system's default range
    bar->setValue(0);
    bar->setTextVisible(false);
    impl->widget = bar;
    return AttachImpl(impl, ChildCreateStruct(nullptr, style, rect, parent, id));
}

void CProgressCtrl::SetRange(int lower, int upper) {
    if (QProgressBar* bar = Bar(this)) {
        int pos = bar->value();
        bar->setRange(lower, std::max(lower, upper));
        bar->setValue(std::clamp(pos, bar->minimum(), bar->maximum()));
    }
}

int CProgressCtrl::SetPos(int pos) {
    QProgressBar* bar = Bar(this);
    if (bar == nullptr)
        return 0;
    int old = bar->value();
    bar->setValue(std::clamp(pos, bar->minimum(), bar->maximum()));
    return old;
}

int CProgressCtrl::GetPos() const {
    QProgressBar* bar = Bar(this);
    return bar != nullptr ? bar->value() : 0;
}

void CProgressCtrl::GetRange(int& lower, int& upper) const {
    QProgressBar* bar = Bar(this);
    lower = bar != nullptr ? bar->minimum() : 0;
    upper = bar != nullptr ? bar->maximum() : 0;
}

// ---- from templates ----

namespace {
template <typename Control, typename... Args> std::unique_ptr<CWnd> Created(Args... args) {
    auto control = std::make_unique<Control>();
    if (!control->Create(args...))
        return nullptr;
    return control;
}
} // namespace

std::unique_ptr<CWnd> CreateDialogControl(const DlgItemTemplate& item, const CRect& rect,
                                          CWnd* parent) {
    UINT id = static_cast<UINT>(item.id);
    switch (item.kind) {
    case DlgItemKind::Static:
        return Created<CStatic>(item.text, item.style, rect, parent, id);
    case DlgItemKind::PushButton:
        return Created<CButton>(item.text, item.style, rect, parent, id);
    case DlgItemKind::ProgressBar:
        return Created<CProgressCtrl>(item.style, rect, parent, id);
    case DlgItemKind::ListView:
        return Created<CListCtrl>(item.style, rect, parent, id);
    }
    return nullptr;
}
