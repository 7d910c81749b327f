// CFolderView: the treemap view. It lays the shown folder of the attached CFolderTree out into
// a list of tiles for its client size (FolderViewLayout.cpp), paints them
// (FolderViewDraw.cpp), composes the window title (FolderViewTitle.cpp) and follows its
// document and size (FolderView.cpp).
//
// It reads the settings through `settings`, reports its state to the toolbar through `buttons`
// and tells the status bar what the pointer is on (FolderViewStatus.cpp) through `statusBar`;
// the application sets them before the view is used (any may stay null in tests).
#pragma once

#include "framework/FreeView.h"
#include "model/TreeListener.h"
#include "platform/DC.h"
#include "platform/Menu.h"
#include "view/FolderCountTable.h"
#include "view/Tile.h"

#include <cstdint>
#include <string>
#include <vector>

struct AppSettings;
class CStatusBar;
struct FolderNode;
class CFolderTree;
class CFolderView;
class CGrowthTree;

// What the view tells the toolbar after every title change.
class ButtonStateSink {
public:
    virtual ~ButtonStateSink() = default;
    virtual void UpdateButtons(CFolderView* view) = 0;
};

class CFolderView : public CFreeView, public CTreeListener {
    QM_DECLARE_DYNAMIC(CFolderView)
public:
    CFolderView();
    ~CFolderView() override;

    // Document and size.
    void SetDocument(CFreeDoc* doc) override;
    void OnUpdate(CFreeDoc* doc) override;
    void OnSize(UINT type, int cx, int cy) override;
    CFolderTree* GetTree() const;
    // The attached tree when it is a growth map (what grew since an earlier scan), else null.
    CGrowthTree* GetGrowthTree() const;
    // The tree's news. Before a subtree changes the view notes where it is zoomed to and what
    // is selected, by the entries' names, and lets go of its tiles; afterwards it shows the
    // same folder and selects the same entry where they still exist (the deepest folder on
    // the way that does, and nothing), and lays the map out anew. A new tree shows its root.
    void OnSubtreeChanging(CFolderTree* tree, FolderNode* folder) override;
    void OnSubtreeChanged(CFolderTree* tree, FolderNode* folder) override;
    // The folder Rescan Folder scans: the selected folder, the folder of a selected file, or
    // the shown folder when nothing is selected; null without a tree.
    FolderNode* FolderToRescan() const;
    // Shows or hides the free-space entry; a change refreshes the title and redraws the map.
    void SetShowFreeSpace(std::int32_t on);

    // Layout.
    void LayoutFolder(int x, int y, int w, int h, FolderNode* folder, std::int32_t depth);
    void LayoutGroup(int x, int y, int w, int h, FolderNode* folder, const std::int32_t* indices,
                     std::int32_t count, std::int32_t depth);
    Tile* AddTile(FolderNode* folder, std::int32_t index, std::int32_t depth, int x, int y, int w,
                  int h, std::uint32_t flags);
    void ClearTiles();
    // ClearTiles, then the shown folder over the whole client area.
    void Relayout();
    // Whether a folder's entry is the one the scan made up for the free space.
    bool IsFreeSpaceEntry(const FolderNode* folder, std::int32_t index) const;

    // Rendering.
    void CreateDrawingResources(); // called once by the constructor
    void OnDraw(CDC* dc) override;
    void DrawTile(CDC* dc, const Tile* tile, bool highlighted);
    void PrepareDC(CDC* dc);
    // Draws the whole map at once through a window DC.
    void Redraw();
    // On an empty growth map: the panel that says nothing grew.
    void DrawNothingGrown(CDC* dc);

    // Status text.
    void UpdateTitle();
    // The status bar's line for `tile` (any tile, placeholders and the free space too): a file's
    // path and size, a folder's path, size and counts of files and folders below it; for null
    // the shown folder's. Empty without a tree.
    std::string StatusText(const Tile* tile);
    // Shows the shown folder's line, as when the pointer is off the map.
    void UpdateStatus();
    // The deepest tile holding the client point (frame lines excluded), or null.
    Tile* TileAt(int px, int py) const;
    // The pointer over the map names its tile in the status bar, which alone is drawn again.
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnMouseLeave() override;

    // Navigation. HitTest gives the tile of an entry at a client point (null over nothing, a
    // frame line, a placeholder or the free space); Select repaints only the old and the new
    // selection. The zooms change the shown folder (animated when the setting says so) and do
    // nothing where they cannot move.
    Tile* HitTest(int px, int py) const;
    void Select(Tile* tile);
    void ZoomIn(Tile* tile);
    void ZoomOut();
    void ZoomFull();
    // Eight inverted outlines from `from` toward `to`, then the same eight again to take them
    // away, 25 ms apart; the picture is as before at the end.
    void AnimateZoom(const CRect& from, const CRect& to);
    // Opens the tile's entry with the desktop's default program; a start that fails is told.
    void OpenTile(const Tile* tile);

    // Input. A click selects, a double click zooms into a folder or opens a file, the right
    // button opens the context menu, whose commands (and those of the keys) go to the frame.
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonDblClk(UINT flags, CPoint point) override;
    void OnRButtonUp(UINT flags, CPoint point) override;
    void OnKeyDown(UINT key, UINT repeat, UINT flags) override;
    // Acts on a key of the map's own (Return, Escape, Shift+F10, the menu key); false for any
    // other key, which is the frame's.
    bool HandleKey(UINT key);
    // The context menu for `tile` (null: no entry) at the client point.
    void ShowContextMenu(const Tile* tile, CPoint point);
    // Appends an item; no text makes a separator.
    static void AppendMenuEntry(CMenu* menu, UINT id, const char* text, bool check, bool grayed,
                                bool isDefault);
    // The top-level window the view lies in (the main frame), or null.
    CWnd* GetFrame() const;

    const AppSettings* settings = nullptr;
    ButtonStateSink* buttons = nullptr;
    CStatusBar* statusBar = nullptr;

    FolderNode* shownFolder = nullptr;
    Tile* tileHead = nullptr;
    Tile* tileTail = nullptr;
    std::int32_t minTileWidth = 32;
    std::int32_t minTileHeight = 24;
    // A folder tile's title strip, as high as its label needs.
    std::int32_t folderInsetTop = 12;
    std::int32_t zoomDepth = 0;
    Tile* selectedTile = nullptr;
    std::int32_t showFreeSpace = 1;

    CPalette mapPalette;
    CBrush frameBrush;
    CFont labelFont;

private:
    // Files and folders below a folder, all levels.
    using Counts = FolderCountTable::Counts;
    Counts CountsOf(const FolderNode* folder);
    std::string FolderStatus(const FolderNode* folder, std::uint64_t size);

    // Counted folders of the attached tree, kept until the tree changes: they hold for the
    // tree, root and revision noted with them.
    FolderCountTable folderCounts;
    const CFolderTree* countedTree = nullptr;
    const FolderNode* countedRoot = nullptr;
    std::uint64_t countedRevision = 0;
    // The tile the status bar names (valid while hoverShown) and whether the pointer is over
    // the map.
    Tile* hoverTile = nullptr;
    bool hoverShown = false;
    bool pointerOnMap = false;

    void AnimateToCentre();
    // Where the view was before a subtree changed: the names from the root down to the shown
    // folder and to the selected entry's folder, and the selected entry's name.
    std::vector<std::string> m_keptZoom;
    std::vector<std::string> m_keptSelectionFolder;
    std::string m_keptSelection;
    bool m_keepSelection = false;
    CPoint MenuAnchor() const;
};
