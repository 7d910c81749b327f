/*
 * Puts the dialog controls on Qt widgets. Each Create here makes a widget and an impl that ties it
 * to the control, then hands both to AttachImpl with style, rectangle and id. The other methods
 * reach the widget through WidgetOf and, without a window, do nothing or return a neutral value.
 * Labels and check boxes can widen for their text through FittingImpl; the combo box, slider and
 * progress bar use a plain WndImpl. CreateDialogControl chooses the class for a template's item.
 */
#include "platform/Controls.h"

#include "platform/ListCtrl.h"
#include "platform/Resources.h"
#include "platform/WndImpl.h"
#include "res/DialogTemplates.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <algorithm>
#include <cstdlib>

QM_IMPLEMENT_DYNAMIC(CStatic, CWnd, 0xFFFF)
QM_IMPLEMENT_DYNAMIC(CButton, CWnd, 0xFFFF)
QM_IMPLEMENT_DYNAMIC(CProgressCtrl, CWnd, 0xFFFF)
QM_IMPLEMENT_DYNAMIC(CComboBox, CWnd, 0xFFFF)
QM_IMPLEMENT_DYNAMIC(CSliderCtrl, CWnd, 0xFFFF)

namespace {
// A label that shows a text too long for it shortened in the middle, at whatever width it has.
class PathLabel : public QLabel {
public:
    using QLabel::QLabel;
    // The whole text is kept apart from the shown one, so each shortening starts from the full
    // path and a wider label can show more of it again.
    void SetWholeText(const QString& text) {
        m_whole = text;
        Elide();
    }
    const QString& WholeText() const { return m_whole; }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        Elide();
    }

private:
    void Elide() { setText(QFontMetrics(font()).elidedText(m_whole, Qt::ElideMiddle, width())); }
    QString m_whole;
};

// A control whose text may need more room than its template gives it, as the dialog's font is
// not the one the templates were laid out for: it grows to the right as far as its parent's
// client area reaches, or back to its own width.
struct FittingImpl : WndImpl {
    // The width the control was created with: the least it may have, and the one it returns to
    // when a shorter text is set.
    int templateWidth = 0;
    virtual int NeededWidth() const = 0;
    // With a template width of 80, a text needing 120 and a parent 200 wide, a control at x 100
    // gets min(120, 100) = 100. A text needing 60 brings it back to 80. Where the parent leaves
    // less than 80, the outer max still keeps 80.
    void FitText() {
        int need = NeededWidth();
        int width = templateWidth;
        if (need > templateWidth && widget->parentWidget() != nullptr)
            width = std::max(templateWidth,
                             std::min(need, widget->parentWidget()->width() - widget->x()));
        if (width != widget->width())
            widget->resize(width, widget->height());
    }
};

// `pathEllipsis` tells which widget class is behind the casts, so it must match the label that
// CStatic::Create made and not change later.
struct StaticImpl : FittingImpl {
    bool pathEllipsis = false;
    void SetText(const QString& text) override {
        if (pathEllipsis) {
            // A path label does not grow; it shortens the text within the width it has.
            static_cast<PathLabel*>(widget)->SetWholeText(text);
            return;
        }
        static_cast<QLabel*>(widget)->setText(text);
        FitText();
    }
    QString Text() const override {
        // The label's own text may hold the ellipsis, so the full one is returned.
        if (pathEllipsis)
            return static_cast<PathLabel*>(widget)->WholeText();
        return static_cast<QLabel*>(widget)->text();
    }
    // Measures the text as one line and adds nothing for margins, which suits the label as
    // created: no word wrap, margins of 0.
    int NeededWidth() const override {
        auto* label = static_cast<QLabel*>(widget);
        return QFontMetrics(label->font()).horizontalAdvance(label->text());
    }
};

// Check boxes fit their box and text; push buttons keep their size and centre the text.
struct ButtonImpl : FittingImpl {
    bool checkBox = false;
    void SetText(const QString& text) override {
        static_cast<QAbstractButton*>(widget)->setText(text);
        FitText();
    }
    QString Text() const override { return static_cast<QAbstractButton*>(widget)->text(); }
    int NeededWidth() const override {
        // sizeHint covers the box, the gap and the text. A push button answers with its template
        // width, so FitText leaves it at that.
        return checkBox ? widget->sizeHint().width() : templateWidth;
    }
};

// A widget of the layer's own kind behind `wnd`, null without a window.
template <typename Widget> Widget* WidgetOf(const CWnd* wnd) {
    // The cast is not checked at run time: `Widget` must be the class that the control's Create
    // made or a base of it. QAbstractButton fits both kinds of button.
    return wnd->Impl() != nullptr ? static_cast<Widget*>(wnd->Impl()->widget) : nullptr;
}

// The type is a number within the masked bits, not a flag of its own, so the whole field is
// compared.
bool IsCheckBox(DWORD style) {
    return (style & BS_TYPEMASK) == BS_AUTOCHECKBOX;
}

} // namespace

// ---- CStatic ----

bool CStatic::Create(const char* text, DWORD style, const CRect& rect, CWnd* parent, UINT id) {
    // Asked before anything is allocated, so a refusal leaves nothing to free.
    if (!CanCreateChild(this, parent))
        return false;
    auto* impl = new StaticImpl;
    impl->wnd = this;
    // A rectangle with its right edge left of its left one has a negative width, which counts as 0
    // here.
    impl->templateWidth = std::max(rect.Width(), 0);
    impl->pathEllipsis = (style & SS_PATHELLIPSIS) != 0;
    QLabel* label = impl->pathEllipsis ? new PathLabel(parent->Impl()->widget)
                                       : new QLabel(parent->Impl()->widget);
    // QLabel would otherwise guess the format, and a file name that looks like markup would not be
    // shown as it is written.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(false);
    label->setContentsMargins(0, 0, 0, 0);
    Qt::Alignment horizontal = Qt::AlignLeft;
    if ((style & SS_TYPEMASK) == SS_CENTER)
        horizontal = Qt::AlignHCenter;
    else if ((style & SS_TYPEMASK) == SS_RIGHT)
        horizontal = Qt::AlignRight;
    label->setAlignment(horizontal | Qt::AlignTop);
    // For an icon, `text` is the picture's resource number in decimal digits: "12" asks for image
    // 12, null for image 0. If no image comes back, the label stays empty and keeps the given
    // rectangle.
    if ((style & SS_TYPEMASK) == SS_ICON) {
        // An icon control takes its picture's size, whatever the template gives it.
        const QImage picture = LoadResourceImage(text != nullptr ? std::atoi(text) : 0);
        CRect fitted = rect;
        if (!picture.isNull()) {
            label->setPixmap(QPixmap::fromImage(picture));
            fitted.right = fitted.left + picture.width();
            fitted.bottom = fitted.top + picture.height();
        }
        impl->widget = label;
        impl->templateWidth = fitted.Width();
        // Null goes in place of the text, because here it is a number and not a caption.
        return AttachImpl(impl, ChildCreateStruct(nullptr, style, fitted, parent, id));
    }
    impl->widget = label;
    return AttachImpl(impl, ChildCreateStruct(text, style, rect, parent, id));
}

// ---- CButton ----

bool CButton::Create(const char* text, DWORD style, const CRect& rect, CWnd* parent, UINT id) {
    if (!CanCreateChild(this, parent))
        return false;
    auto* impl = new ButtonImpl;
    impl->wnd = this;
    impl->templateWidth = std::max(rect.Width(), 0);
    impl->checkBox = IsCheckBox(style);
    QAbstractButton* button = nullptr;
    if (impl->checkBox) {
        button = new QCheckBox(parent->Impl()->widget);
    } else {
        auto* push = new QPushButton(parent->Impl()->widget);
        // In a QDialog push buttons are auto-default, and one with the focus would take over the
        // Enter key. This leaves the default to the button whose style asks for it.
        push->setAutoDefault(false);
        push->setDefault((style & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
        // The handler uses `this`, so the connection, kept in `notify`, must not outlive the
        // control. Only push buttons get one here; a check box just changes its state.
        impl->notify = QObject::connect(push, &QPushButton::clicked, [this] {
            WndDispatchGuard guard; // the command may end the dialog and with it this button
            if (CWnd* owner = GetParent())
                owner->OnCommand(GetDlgCtrlID());
        });
        button = push;
    }
    // Without WS_TABSTOP the button can still get the focus by a click, but the Tab key passes it
    // by.
    button->setFocusPolicy((style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
    impl->widget = button;
    return AttachImpl(impl, ChildCreateStruct(text, style, rect, parent, id));
}

void CButton::Click() {
    // Takes the same way as a click by the user: a push button sends its command, a check box
    // changes over, and a disabled button does nothing.
    if (auto* button = WidgetOf<QAbstractButton>(this))
        button->click();
}

int CButton::GetCheck() const {
    auto* button = WidgetOf<QAbstractButton>(this);
    // Push buttons are not checkable and so always answer BST_UNCHECKED.
    return button != nullptr && button->isCheckable() && button->isChecked() ? BST_CHECKED
                                                                             : BST_UNCHECKED;
}

// Any value but BST_UNCHECKED sets the check. No click is signalled by this.
void CButton::SetCheck(int check) {
    auto* button = WidgetOf<QAbstractButton>(this);
    if (button != nullptr && button->isCheckable())
        button->setChecked(check != BST_UNCHECKED);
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
    if (QProgressBar* bar = WidgetOf<QProgressBar>(this)) {
        // The position is read first because QProgressBar resets itself when its value falls
        // outside the new range. At position 80, a new range of 0 to 50 gives 50. An upper end
        // below the lower one is raised to it.
        int pos = bar->value();
        bar->setRange(lower, std::max(lower, upper));
        bar->setValue(std::clamp(pos, bar->minimum(), bar->maximum()));
    }
}

int CProgressCtrl::SetPos(int pos) {
    QProgressBar* bar = WidgetOf<QProgressBar>(this);
    if (bar == nullptr)
        return 0;
    int old = bar->value();
    // QProgressBar ignores a value outside its range, so without the clamp 150 of 100 would leave
    // the bar where it was instead of filling it.
    bar->setValue(std::clamp(pos, bar->minimum(), bar->maximum()));
    return old;
}

int CProgressCtrl::GetPos() const {
    QProgressBar* bar = WidgetOf<QProgressBar>(this);
    return bar != nullptr ? bar->value() : 0;
}

void CProgressCtrl::GetRange(int& lower, int& upper) const {
    QProgressBar* bar = WidgetOf<QProgressBar>(this);
    lower = bar != nullptr ? bar->minimum() : 0;
    upper = bar != nullptr ? bar->maximum() : 0;
}

// ---- CComboBox ----

bool CComboBox::Create(DWORD style, const CRect& rect, CWnd* parent, UINT id) {
    if (!CanCreateChild(this, parent))
        return false;
    auto* impl = new WndImpl;
    impl->wnd = this;
    auto* combo = new QComboBox(parent->Impl()->widget);
    combo->setEditable(false);
    combo->setFocusPolicy((style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
    impl->widget = combo;
    // In a dialog template a combo box's height includes its open list. Only the closed box is
    // placed here: a rectangle 100 high with a hint of 24 becomes 24 high, and one lower than the
    // hint keeps its height.
    CRect closed = rect;
    closed.bottom = rect.top + std::min(rect.Height(), combo->sizeHint().height());
    return AttachImpl(impl, ChildCreateStruct(nullptr, style, closed, parent, id));
}

int CComboBox::AddString(const std::string& text) {
    auto* combo = WidgetOf<QComboBox>(this);
    if (combo == nullptr)
        return CB_ERR;
    // The list's first text would become the selection; here only SetCurSel selects.
    const int selected = combo->currentIndex();
    combo->addItem(FromLocal8(text));
    combo->setCurrentIndex(selected);
    // New items go at the end, so the last index is the new item's.
    return combo->count() - 1;
}

int CComboBox::GetCount() const {
    auto* combo = WidgetOf<QComboBox>(this);
    return combo != nullptr ? combo->count() : 0;
}

int CComboBox::GetCurSel() const {
    auto* combo = WidgetOf<QComboBox>(this);
    return combo != nullptr && combo->currentIndex() >= 0 ? combo->currentIndex() : CB_ERR;
}

int CComboBox::SetCurSel(int item) {
    auto* combo = WidgetOf<QComboBox>(this);
    if (combo == nullptr)
        return CB_ERR;
    // An index outside the list clears the selection and returns CB_ERR. Clearing on purpose with
    // -1 therefore returns CB_ERR too.
    const bool valid = item >= 0 && item < combo->count();
    combo->setCurrentIndex(valid ? item : -1);
    return valid ? item : CB_ERR;
}

// An index outside the list gives an empty string, the same as an item without text; GetCount
// tells them apart.
std::string CComboBox::GetLBText(int item) const {
    auto* combo = WidgetOf<QComboBox>(this);
    return combo != nullptr && item >= 0 && item < combo->count() ? ToLocal8(combo->itemText(item))
                                                                  : std::string();
}

// ---- CSliderCtrl ----

namespace {
// The window system's steps: one position per arrow key, a fifth of the range per page.
void SetSteps(QSlider* slider) {
    slider->setSingleStep(1);
    // A range of 0 to 100 gives pages of 20. For 0 to 3 the division gives 0, which is raised to 1
    // so that the page keys still move the slider. The step depends on the range, so it has to be
    // set again after each change of it.
    slider->setPageStep(std::max(1, (slider->maximum() - slider->minimum()) / 5));
}
} // namespace

bool CSliderCtrl::Create(DWORD style, const CRect& rect, CWnd* parent, UINT id) {
    if (!CanCreateChild(this, parent))
        return false;
    auto* impl = new WndImpl;
    impl->wnd = this;
    auto* slider = new QSlider(Qt::Horizontal, parent->Impl()->widget);
    slider->setRange(0, 100);
    SetSteps(slider);
    if (style & TBS_AUTOTICKS) {
        slider->setTickInterval(1);
        // TBS_BOTH is tested first and wins over TBS_TOP; with neither, the ticks go below.
        slider->setTickPosition((style & TBS_BOTH)  ? QSlider::TicksBothSides
                                : (style & TBS_TOP) ? QSlider::TicksAbove
                                                    : QSlider::TicksBelow);
    }
    slider->setFocusPolicy((style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
    impl->widget = slider;
    return AttachImpl(impl, ChildCreateStruct(nullptr, style, rect, parent, id));
}

// The redraw argument is not used, as the Qt widget repaints itself. A maximum below the minimum
// is raised to it, leaving a single position.
void CSliderCtrl::SetRange(int minimum, int maximum, bool) {
    if (auto* slider = WidgetOf<QSlider>(this)) {
        slider->setRange(minimum, std::max(minimum, maximum));
        SetSteps(slider);
    }
}

// A minimum above the present maximum takes the maximum along: with 0 to 10, a minimum of 15 gives
// 15 to 15.
void CSliderCtrl::SetRangeMin(int minimum, bool redraw) {
    SetRange(minimum, std::max(minimum, GetRangeMax()), redraw);
}

// The other way round, a maximum below the present minimum pulls it down: with 5 to 10, a maximum
// of 3 gives 3 to 3. SetRange alone would have raised the maximum to 5 instead.
void CSliderCtrl::SetRangeMax(int maximum, bool redraw) {
    SetRange(std::min(GetRangeMin(), maximum), maximum, redraw);
}

int CSliderCtrl::GetRangeMin() const {
    auto* slider = WidgetOf<QSlider>(this);
    return slider != nullptr ? slider->minimum() : 0;
}

int CSliderCtrl::GetRangeMax() const {
    auto* slider = WidgetOf<QSlider>(this);
    return slider != nullptr ? slider->maximum() : 0;
}

void CSliderCtrl::SetPos(int pos) {
    if (auto* slider = WidgetOf<QSlider>(this))
        slider->setValue(pos); // kept within the range by the slider
}

int CSliderCtrl::GetPos() const {
    auto* slider = WidgetOf<QSlider>(this);
    return slider != nullptr ? slider->value() : 0;
}

// ---- from templates ----

namespace {
// When Create fails, the control is destroyed on return and the caller gets null. Only `Control`
// is named at the call; the argument types are deduced and passed by value.
template <typename Control, typename... Args> std::unique_ptr<CWnd> Created(Args... args) {
    auto control = std::make_unique<Control>();
    if (!control->Create(args...))
        return nullptr;
    return control;
}
} // namespace

// The caller owns the control returned. Null stands both for a Create that failed and for a kind
// not listed in the switch.
std::unique_ptr<CWnd> CreateDialogControl(const DlgItemTemplate& item, const CRect& rect,
                                          CWnd* parent) {
    UINT id = static_cast<UINT>(item.id);
    switch (item.kind) {
    case DlgItemKind::Static:
        return Created<CStatic>(item.text, item.style, rect, parent, id);
    // Both kinds become a CButton, and the style bits, not the kind, decide whether a check box is
    // made.
    case DlgItemKind::PushButton:
    case DlgItemKind::CheckBox:
        return Created<CButton>(item.text, item.style, rect, parent, id);
    case DlgItemKind::ComboBox:
        // From here on the controls have no caption, so the item's text is not passed.
        return Created<CComboBox>(item.style, rect, parent, id);
    case DlgItemKind::TrackBar:
        return Created<CSliderCtrl>(item.style, rect, parent, id);
    case DlgItemKind::ProgressBar:
        return Created<CProgressCtrl>(item.style, rect, parent, id);
    case DlgItemKind::ListView:
        return Created<CListCtrl>(item.style, rect, parent, id);
    }
    return nullptr;
}
