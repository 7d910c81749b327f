/*
 * Keeps a popup menu as a plain vector of items and turns it into a Qt menu only while it is
 * shown. CreatePopupMenu has to come first, since insertion, lookup and tracking refuse to work
 * until m_made is set. The state and text queries share ItemAt for finding an item by position or
 * id. TrackPopupMenuEx builds a temporary QMenu, or asks the replacement tracker, and then returns
 * the chosen id or sends it to the owner.
 */
#include "platform/Menu.h"

#include "platform/WndImpl.h"

#include <QAction>
#include <QMenu>
#include <algorithm>
#include <memory>

namespace {
// A static inside the function is constructed on first use, so the tracker can be set at any point
// of the program's start.
std::function<UINT(const CMenu&, CPoint, CWnd*)>& Tracker() {
    static std::function<UINT(const CMenu&, CPoint, CWnd*)> tracker;
    return tracker;
}

constexpr UINT kNone = 0xFFFFFFFF;
} // namespace

bool CMenu::CreatePopupMenu() {
    if (m_made)
        return false;
    m_made = true;
    m_items.clear();
    return true;
}

bool CMenu::DestroyMenu() {
    if (!m_made)
        return false;
    m_made = false;
    m_items.clear();
    return true;
}

bool CMenu::InsertMenuItem(UINT item, const MENUITEMINFO* info, bool byPosition) {
    if (!m_made || info == nullptr)
        return false;
    std::size_t at = m_items.size();
    if (byPosition) {
        at = std::min<std::size_t>(item, m_items.size());
    } else {
        // The first item with this id wins, and the new one goes in front of it; an unknown id
        // inserts nothing.
        auto found = std::find_if(m_items.begin(), m_items.end(),
                                  [item](const Item& i) { return i.id == item; });
        if (found == m_items.end())
            return false;
        at = static_cast<std::size_t>(found - m_items.begin());
    }
    Item added{0, MFT_STRING, 0, {}};
    if (info->fMask & MIIM_TYPE) {
        // Every type bit but the separator's is dropped, so the type is either MFT_STRING or
        // MFT_SEPARATOR and can be compared directly.
        added.type = info->fType & MFT_SEPARATOR;
        if (added.type == MFT_STRING && info->dwTypeData != nullptr)
            added.text.assign(info->dwTypeData, info->cch);
    }
    if (info->fMask & MIIM_STATE)
        added.state = info->fState;
    // A separator keeps id 0 even when the caller gives one.
    if ((info->fMask & MIIM_ID) && added.type != MFT_SEPARATOR)
        added.id = info->wID;
    m_items.insert(m_items.begin() + static_cast<std::ptrdiff_t>(at), added);
    return true;
}

int CMenu::GetMenuItemCount() const {
    return m_made ? static_cast<int>(m_items.size()) : -1;
}

UINT CMenu::GetMenuItemID(int position) const {
    // A negative position turns into a huge unsigned one, -1 into 0xFFFFFFFF, and so fails the
    // range check in ItemAt.
    const Item* item = ItemAt(static_cast<UINT>(position), MF_BYPOSITION);
    return item != nullptr ? item->id : kNone;
}

// Without MF_BYPOSITION, `position` is an id, and separators are skipped so that their id 0
// matches nothing. The pointer goes into m_items and holds only until the items change.
const CMenu::Item* CMenu::ItemAt(UINT position, UINT flags) const {
    if (!m_made)
        return nullptr;
    if (flags & MF_BYPOSITION)
        return position < m_items.size() ? &m_items[position] : nullptr;
    for (const Item& item : m_items)
        if (item.id == position && item.type != MFT_SEPARATOR)
            return &item;
    return nullptr;
}

UINT CMenu::GetMenuState(UINT position, UINT flags) const {
    const Item* item = ItemAt(position, flags);
    if (item == nullptr)
        return kNone;
    // The mask leaves out the default mark and the second bit of MFS_GRAYED: a grayed, checked
    // default item with state 0x100B reports 0x0009.
    return item->type | (item->state & (MF_GRAYED | MF_CHECKED));
}

std::string CMenu::GetMenuString(UINT position, UINT flags) const {
    const Item* item = ItemAt(position, flags);
    return item != nullptr ? item->text : std::string();
}

UINT CMenu::GetMenuDefaultItem(bool byPosition) const {
    // If several items carry the mark, the first one counts.
    for (std::size_t i = 0; m_made && i < m_items.size(); ++i)
        if (m_items[i].state & MFS_DEFAULT)
            return byPosition ? static_cast<UINT>(i) : m_items[i].id;
    return kNone;
}

UINT CMenu::TrackPopupMenuEx(UINT flags, int x, int y, CWnd* owner) {
    if (!m_made || owner == nullptr || !owner->IsWindow())
        return 0;
    // This copy of the shared flag outlives the owner's window, so it can still be read after the
    // menu closes.
    std::shared_ptr<bool> ownerAlive = owner->Impl()->alive;
    UINT chosen = 0;
    // A replacement tracker only supplies the id; the flags and the owner are then treated as for
    // a real menu.
    if (Tracker()) {
        chosen = Tracker()(*this, CPoint(x, y), owner);
    } else {
        QMenu menu(owner->Impl()->widget->window());
        for (const Item& item : m_items) {
            if (item.type == MFT_SEPARATOR) {
                menu.addSeparator();
                continue;
            }
            QAction* action = menu.addAction(FromLocal8(item.text));
            action->setData(item.id);
            // Testing the one bit works for both MF_GRAYED and MFS_GRAYED, as 0x0003 contains
            // 0x0001.
            action->setEnabled((item.state & MF_GRAYED) == 0);
            if (item.state & MF_CHECKED) {
                action->setCheckable(true);
                action->setChecked(true);
            }
            if (item.state & MFS_DEFAULT) {
                QFont bold = menu.font();
                bold.setBold(true);
                action->setFont(bold);
                menu.setDefaultAction(action);
            }
        }
        WndDispatchGuard guard; // the owner may end while the menu waits
        // A dismissed menu yields null and leaves chosen at 0, so an item whose id is 0 cannot be
        // told from no choice.
        if (QAction* picked = menu.exec(QPoint(x, y)))
            chosen = picked->data().toUInt();
    }
    if (flags & TPM_RETURNCMD)
        return chosen;
    if (chosen != 0 && *ownerAlive)
        owner->OnCommand(chosen);
    // Tells that the menu was shown, also when nothing was chosen.
    return 1;
}

void SetPopupMenuTrackerForTesting(
    std::function<UINT(const CMenu& menu, CPoint screenPoint, CWnd* owner)> tracker) {
    Tracker() = std::move(tracker);
}
