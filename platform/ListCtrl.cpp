#include "platform/ListCtrl.h"

#include "platform/ImageList.h"
#include "platform/ImageListImpl.h"
#include "platform/WndImpl.h"

#include <QListWidget>
#include <algorithm>

QM_IMPLEMENT_DYNAMIC(CListCtrl, CWnd, 0xFFFF)

namespace {
constexpr int kDataRole = Qt::UserRole;

QListWidget* List(const CWnd* wnd) {
    return wnd->Impl() != nullptr ? static_cast<QListWidget*>(wnd->Impl()->widget) : nullptr;
}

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
    auto* list = new QListWidget(parent->Impl()->widget);
    list->setViewMode(QListView::ListMode);
    list->setIconSize(QSize(16, 16));
    list->setUniformItemSizes(true);
    list->setSelectionMode((style & LVS_SINGLESEL) ? QAbstractItemView::SingleSelection
                                                   : QAbstractItemView::ExtendedSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setFocusPolicy((style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
    if (!(style & WS_BORDER))
        list->setFrameShape(QFrame::NoFrame);
    impl->widget = list;
    impl->notify = QObject::connect(list, &QListWidget::itemDoubleClicked, [this] {
        WndDispatchGuard guard; // the parent may end the dialog and with it this control
        if (CWnd* owner = GetParent())
            owner->OnNotify(GetDlgCtrlID(), NM_DBLCLK);
    });

    return AttachImpl(impl, ChildCreateStruct(nullptr, style, rect, parent, id));
}

void CListCtrl::SetImageList(std::unique_ptr<CImageList> images) {
    m_images = std::move(images);
    QListWidget* list = List(this);
    if (list != nullptr && m_images != nullptr && m_images->Impl() != nullptr)
        list->setIconSize(m_images->Impl()->size);
}

int CListCtrl::InsertItem(int item, const std::string& text, int image, LPARAM data) {
    QListWidget* list = List(this);
    if (list == nullptr)
        return -1;
    QString label = FromLocal8(text);
    int at = std::clamp(item, 0, list->count());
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
    if (List(this)->currentItem() == entry)
        state |= LVIS_FOCUSED;
    return state & mask;
}

bool CListCtrl::SetItemState(int item, UINT state, UINT mask) {
    QListWidgetItem* entry = Item(this, item);
    if (entry == nullptr)
        return false;
    QListWidget* list = List(this);
    if (mask & LVIS_SELECTED) {
        if ((state & LVIS_SELECTED) && list->selectionMode() == QAbstractItemView::SingleSelection)
            list->clearSelection();
        entry->setSelected((state & LVIS_SELECTED) != 0);
    }
    if ((mask & LVIS_FOCUSED) && (state & LVIS_FOCUSED))
        list->setCurrentItem(entry, QItemSelectionModel::NoUpdate);
    return true;
}
