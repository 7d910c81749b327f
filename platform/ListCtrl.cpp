/*
 * Puts a list control on top of a Qt list widget. Create builds the widget and its delegate,
 * connects double clicks and hands the result to AttachImpl; from then on the methods reach the
 * widget through List, or one entry through Item, and give a neutral result when there is none.
 * The widget holds the texts, pictures, caller data, selection and focus, while the control itself
 * keeps just the image list. Since an entry gets its picture on insertion, SetImageList has to
 * come before InsertItem.
 */
#include "platform/ListCtrl.h"

#include "platform/ImageList.h"
#include "platform/ImageListImpl.h"
#include "platform/WndImpl.h"

#include <QKeyEvent>
#include <QListWidget>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <algorithm>

QM_IMPLEMENT_DYNAMIC(CListCtrl, CWnd, 0xFFFF)

namespace {
// The caller's number lives in the entry under this role: InsertItem stores it as a qlonglong and
// GetItemData reads it back the same way.
constexpr int kDataRole = Qt::UserRole;

// The list widget with the keyboard of the system's list control: while nothing is selected,
// the first Up or Down selects the item with the focus (the first item, once the list has
// the focus) instead of moving past it.
class QmListWidget : public QListWidget {
public:
    using QListWidget::QListWidget;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        const bool arrow = event->key() == Qt::Key_Down || event->key() == Qt::Key_Up;
        // An arrow with a modifier held, or pressed in an empty list, keeps Qt's own handling; the
        // count check also guarantees that item(0) below exists.
        if (arrow && event->modifiers() == Qt::NoModifier && selectedItems().isEmpty() &&
            count() > 0) {
            setCurrentItem(currentItem() != nullptr ? currentItem() : item(0));
            // Selecting explicitly matters when the item was current already, as then the call
            // above need not change anything.
            currentItem()->setSelected(true);
            return;
        }
        QListWidget::keyPressEvent(event);
    }
};

// Frames the item with the keyboard focus in the highlight colour while the list has the
// focus, selected or not, so the user sees where the arrow keys start.
class FocusFrameDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // The base class paints from a copy without the focus state, while the untouched option
        // still tells below whether to draw the frame.
        QStyleOptionViewItem plain = option;
        plain.state &= ~QStyle::State_HasFocus; // the style's own focus mark is faint
        QStyledItemDelegate::paint(painter, plain, index);
        if (!(option.state & QStyle::State_HasFocus))
            return;
        painter->save();
        const bool selected = (option.state & QStyle::State_Selected) != 0;
        // On a selected item the background is already the highlight colour, so the frame takes
        // the highlighted text's colour to stay visible.
        QPen pen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Highlight));
        pen.setWidth(1);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        // A one-pixel outline covers one pixel more than the rectangle's width and height, hence
        // the -1: an item 100 by 16 gets a frame of exactly 100 by 16, inside its own area.
        painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
        // An unselected item has no filled background to stand out by, so a second outline one
        // pixel further in makes its frame two pixels thick.
        if (!selected)
            painter->drawRect(option.rect.adjusted(1, 1, -2, -2));
        painter->restore();
    }
};

// Null until Create has attached a window, which the callers test for. The cast relies on Create
// storing a QListWidget as the widget of the control.
QListWidget* List(const CWnd* wnd) {
    return wnd->Impl() != nullptr ? static_cast<QListWidget*>(wnd->Impl()->widget) : nullptr;
}

// Null for a missing window as well as for an index outside 0 to count - 1, so callers need a
// single check.
QListWidgetItem* Item(const CWnd* wnd, int index) {
    QListWidget* list = List(wnd);
    return list != nullptr && index >= 0 && index < list->count() ? list->item(index) : nullptr;
}
} // namespace

CListCtrl::CListCtrl() = default;

CListCtrl::~CListCtrl() = default;

bool CListCtrl::Create(DWORD style, const CRect& rect, CWnd* parent, UINT id) {
    if (!CanCreateChild(this, parent))
        return false;
    auto* impl = new WndImpl;
    impl->wnd = this;
    auto* list = new QmListWidget(parent->Impl()->widget);
    list->setViewMode(QListView::ListMode);
    list->setIconSize(QSize(16, 16));
    list->setUniformItemSizes(true);
    // A view does not own its delegate; as a child of the list it is deleted together with it.
    list->setItemDelegate(new FocusFrameDelegate(list));
    list->setSelectionMode((style & LVS_SINGLESEL) ? QAbstractItemView::SingleSelection
                                                   : QAbstractItemView::ExtendedSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Without WS_TABSTOP the Tab key passes the list by, but a click still gives it the focus.
    list->setFocusPolicy((style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
    if (!(style & WS_BORDER))
        list->setFrameShape(QFrame::NoFrame);
    impl->widget = list;
    impl->notify = QObject::connect(list, &QListWidget::itemDoubleClicked, [this] {
        WndDispatchGuard guard; // the parent may end the dialog and with it this control
        // The notification is the last use of this control here, because the handler may end it.
        if (CWnd* owner = GetParent())
            owner->OnNotify(GetDlgCtrlID(), NM_DBLCLK);
    });

    return AttachImpl(impl, ChildCreateStruct(nullptr, style, rect, parent, id));
}

void CListCtrl::SetImageList(std::unique_ptr<CImageList> images) {
    m_images = std::move(images);
    // The list is kept even when there is no window yet. A null list leaves the icon size as it
    // was, and entries already inserted are not touched.
    QListWidget* list = List(this);
    if (list != nullptr && m_images != nullptr && m_images->Impl() != nullptr)
        list->setIconSize(m_images->Impl()->size);
}

int CListCtrl::InsertItem(int item, const std::string& text, int image, LPARAM data) {
    QListWidget* list = List(this);
    if (list == nullptr)
        return -1;
    QString label = FromLocal8(text);
    // Out-of-range positions are pulled in: with 3 items, -1 becomes 0 and 99 becomes 3.
    int at = std::clamp(item, 0, list->count());
    // Sorting overrides the requested position. The scan stops at the first entry whose text is
    // greater, so equal texts stay in order of insertion: "pear" added to "apple", "Pear", "plum"
    // passes the first two and lands at 2. This finds the right place only while the entries are
    // in order already.
    if (GetStyle() & LVS_SORTASCENDING) {
        at = list->count();
        for (int i = 0; i < list->count(); ++i)
            if (QString::compare(label, list->item(i)->text(), Qt::CaseInsensitive) < 0) {
                at = i;
                break;
            }
    }
    auto* entry = new QListWidgetItem(label);
    entry->setData(kDataRole, QVariant::fromValue<qlonglong>(data));
    // The index is checked against the image list before it is used on the icons, so -1 or one
    // past the end gives an entry without a picture.
    if (m_images != nullptr && m_images->Impl() != nullptr && image >= 0 &&
        image < m_images->GetImageCount())
        entry->setIcon(m_images->Impl()->icons[static_cast<std::size_t>(image)]);
    list->insertItem(at, entry);
    return at;
}

int CListCtrl::GetItemCount() const {
    QListWidget* list = List(this);
    return list != nullptr ? list->count() : 0;
}

std::string CListCtrl::GetItemText(int item) const {
    QListWidgetItem* entry = Item(this, item);
    return entry != nullptr ? ToLocal8(entry->text()) : std::string();
}

LPARAM CListCtrl::GetItemData(int item) const {
    QListWidgetItem* entry = Item(this, item);
    return entry != nullptr ? static_cast<LPARAM>(entry->data(kDataRole).toLongLong()) : 0;
}

UINT CListCtrl::GetSelectedCount() const {
    QListWidget* list = List(this);
    return list != nullptr ? static_cast<UINT>(list->selectedItems().size()) : 0;
}

UINT CListCtrl::GetItemState(int item, UINT mask) const {
    QListWidgetItem* entry = Item(this, item);
    if (entry == nullptr)
        return 0;
    UINT state = 0;
    if (entry->isSelected())
        state |= LVIS_SELECTED;
    // Focus here means the list's current item, which it keeps even while another control has the
    // keyboard.
    if (List(this)->currentItem() == entry)
        state |= LVIS_FOCUSED;
    return state & mask;
}

bool CListCtrl::SetItemState(int item, UINT state, UINT mask) {
    QListWidgetItem* entry = Item(this, item);
    if (entry == nullptr)
        return false;
    QListWidget* list = List(this);
    // Just the bits in mask are looked at, and state gives their new values: state LVIS_FOCUSED
    // with both bits in mask deselects the item and makes it current.
    if (mask & LVIS_SELECTED) {
        if ((state & LVIS_SELECTED) && list->selectionMode() == QAbstractItemView::SingleSelection)
            list->clearSelection();
        entry->setSelected((state & LVIS_SELECTED) != 0);
    }
    // NoUpdate moves the focus alone; the default would change the selection along with it.
    if ((mask & LVIS_FOCUSED) && (state & LVIS_FOCUSED))
        list->setCurrentItem(entry, QItemSelectionModel::NoUpdate);
    return true;
}

// Takes the widest size hint and adds the spacing and frame on both sides: a widest item of 120
// with spacing 0 and frame 1 gives 122. The heights are summed as if the items stood in one
// column.
int CListCtrl::GetFittingWidth() const {
    QListWidget* list = List(this);
    if (list == nullptr)
        return 0;
    int widest = 0;
    int height = 0;
    for (int i = 0; i < list->count(); ++i) {
        const QSize item = list->sizeHintForIndex(list->model()->index(i, 0));
        widest = std::max(widest, item.width());
        height += item.height() + 2 * list->spacing();
    }
    int width = widest + 2 * list->spacing() + 2 * list->frameWidth();
    // Compared with the control's present height, so the control needs its final height before
    // this is called. Ten items of 18 make 180, which exceeds the 148 inside a control 150 high
    // with frame 1, and the scroll bar's width is added.
    if (height > list->height() - 2 * list->frameWidth())
        width += list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list);
    return width;
}
