/*
 * Loads the buttons and derives their enabled states afresh from the view on each update, keeping
 * no state of its own here. The pressed look of the two toggles is set separately and is not
 * touched by an update.
 */
#include "app/MainToolBar.h"

#include "model/FolderTree.h"
#include "res/Commands.h"
#include "view/AppSettings.h"

QM_IMPLEMENT_DYNAMIC(CMainToolBar, CToolBar, 0xFFFF)

CMainToolBar::CMainToolBar() = default;
CMainToolBar::~CMainToolBar() = default;

bool CMainToolBar::Create(CWnd* parent) {
    if (!CToolBar::Create(parent, WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM,
                          IDR_TOOLBAR))
        return false;
    if (!LoadToolBar(IDR_TOOLBAR))
        return false;
    SetToggleState(1, true);
    return true;
}

void CMainToolBar::SetToggleState(int toggle, bool on) {
    // Needed because the choice below takes whatever is not 1 as the Growth button.
    if (toggle != 1 && toggle != 2)
        return;
    SetButtonStyle(CommandToIndex(toggle == 1 ? ID_SHOW_FREE_SPACE : ID_SHOW_GROWTH),
                   on ? TBBS_PRESSED : TBBS_BUTTON);
}

void CMainToolBar::UpdateButtons(CFolderView* view) {
    // Each flag includes the one before it, so `selected` being true guarantees a view and a tile
    // to read.
    const bool shows = view != nullptr && view->shownFolder != nullptr;
    const bool selected = shows && view->selectedTile != nullptr;
    const bool folderSelected = selected && (view->selectedTile->flags & TILE_FOLDER) != 0;
    const bool zoomed = shows && view->zoomDepth != 0;
    // With no view this is true, but Delete stays off because `selected` is false.
    const bool deleteAllowed =
        view == nullptr || view->settings == nullptr || view->settings->disable_delete == 0;
    // A tree read from a scan file lies on another machine: nothing acts on its paths here.
    const bool local =
        view == nullptr || view->GetTree() == nullptr || !view->GetTree()->IsImported();
    EnableButton(ID_RUN_OPEN, local && selected);
    EnableButton(ID_DELETE, local && deleteAllowed && selected);
    EnableButton(ID_FILE_OPEN, true);
    EnableButton(ID_RESCAN_DRIVE, local && shows);
    EnableButton(ID_ZOOM_FULL, zoomed);
    EnableButton(ID_ZOOM_OUT, zoomed);
    // Zooming only moves within the tree in memory, so it does not ask for `local`.
    EnableButton(ID_ZOOM_IN, folderSelected);
    EnableButton(ID_SHOW_FREE_SPACE,
                 shows && view->GetTree() != nullptr && view->GetTree()->HasFreeSpaceEntry());
    EnableButton(ID_SHOW_GROWTH, shows);
    EnableButton(ID_SETTINGS, true);
    EnableButton(ID_APP_ABOUT, true);
}
