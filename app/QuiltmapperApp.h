// CQuiltmapperApp: the application object. It holds the settings, owns the one document and
// the one view, creates the main window at start-up and carries out the commands of the
// toolbar and the view's context menu. The main window is released by its own destruction.
#pragma once

#include "model/HistoryWriter.h"
#include "platform/DC.h"
#include "platform/WinApp.h"
#include "view/AppSettings.h"

#include <memory>
#include <string>

class CFolderTree;
class CFolderView;
class CGrowthTree;
class CMainFrame;
struct FolderNode;

class CQuiltmapperApp : public CWinApp {
public:
    CQuiltmapperApp();
    ~CQuiltmapperApp() override;

    bool InitInstance() override;
    // Deletes the view, then the document. Non-zero when the main window could not be made or
    // the scan file of --import or of --compare was refused.
    int ExitInstance() override;
    bool OnCmdMsg(UINT id) override;

    // Scans the drive at the document's rootPath again and shows it from its root; the main
    // window is disabled meanwhile.
    void RescanDrive();
    // Scans `folder` of the shown tree again under the progress dialog and puts it in place;
    // the map keeps its zoom and selection where their entries are still there.
    void RescanFolder(FolderNode* folder);
    // The main window was closed while a scan runs: the scan is cancelled, and the window
    // goes (ending the program) as soon as the scan has returned. Nothing while no scan runs.
    void CloseAfterScan();
    // Shows the scan file at `path` ("-": standard input) from its root, read under the
    // progress dialog while the window stays drawn and disabled. A file that cannot be read or
    // is damaged changes nothing: the reason goes to stderr and into a message box, and the
    // result is false; so it is after Cancel, without a word. Closing the main window
    // meanwhile cancels the reading and ends the program.
    bool ImportScanFile(const std::string& path);
    // Scans the folder at `path` as one named on the command line (its real path; a folder
    // that is no mount point opens as itself). A path that is no readable folder changes
    // nothing: the reason goes to stderr and into a message box, and the result is false.
    bool OpenFolder(const std::string& path);

    // Shows the growth map: what grew in the shown tree since the scan file `olderFile`, or
    // (empty) since the newest scan of its root kept in the history from before it. When there
    // is nothing to compare with or the file cannot be read, a message box says why, the map
    // stays as it was and the result is false. The file is read as ImportScanFile reads one:
    // Cancel and closing the main window meanwhile end the reading (the latter the program).
    bool ShowGrowth(const std::string& olderFile);
    // Back from the growth map to the shown tree's own map; nothing when it is not shown.
    void HideGrowth();
    // Keeps the tree just scanned (its scanTimeMs set) in the scan history, on a thread of its
    // own, after the map has been shown.
    void KeepScan();
    // Returns once the history no longer reads the document: called before anything changes
    // or frees the tree.
    void WaitForHistory();

    // One handler per command of the toolbar and the context menu (the command table in
    // QuiltmapperApp.cpp). None checks whether the button or item that sent it is enabled;
    // Delete checks the setting that disables it itself.
    void OnFileOpen();
    void OnRescanDrive();
    void OnRescanFolder();
    void OnShowFreeSpace();
    // Shows the growth map, or the normal map again when the growth map is shown.
    void OnShowGrowth();
    void OnZoomIn();
    void OnZoomOut();
    void OnZoomFull();
    void OnRunOpen();
    void OnDelete();
    void OnSettings();
    void OnAppAbout();

    CMainFrame* mainFrame = nullptr;
    CFolderTree* document = nullptr;
    CFolderView* view = nullptr;
    AppSettings settings;
    // Frames 0 to 3 of the scan animation, lent to every progress dialog from start-up on and
    // loaded before the first scan.
    CBitmap scanBitmaps[4];
    // The folder named on the command line ("/home/u/", as a scan root), scanned at the end of
    // start-up; empty for none.
    std::string startFolder;
    // The scan file named on the command line (--import), shown at the end of start-up; empty
    // for none.
    std::string startImport;
    // The earlier scan file named on the command line (--compare): the map shown at start-up
    // is compared with it; empty for none.
    std::string startCompare;
    // The growth map while it is shown (the view then shows it instead of the document), and
    // the scan file it compares with (empty: the history).
    std::unique_ptr<CGrowthTree> growth;
    std::string growthFile;
    CHistoryWriter historyWriter;

private:
    // Around a scan or a reading under the progress dialog, with the main window disabled:
    // BeginScan loads the animation the first time; EndScan is false when the main window went
    // meanwhile, or was closed and now goes (ending the program), and otherwise enables it.
    void BeginScan();
    bool EndScan();
    // Before the shown tree is changed or replaced: the map goes back from the growth map to
    // the tree, and the history lets go of it. True when the growth map was shown; then
    // FollowGrowth shows it again for the changed tree (its button released if that fails).
    bool LetGoOfGrowth();
    void FollowGrowth(bool growthShown);
    // Reads the scan file at `path` into `tree` under the progress dialog, the map drawn and the
    // main window disabled meanwhile. False when it was not read: after Cancel without a word;
    // refused, with the reason on stderr and in a message box (importRefused); or when the main
    // window went or was closed meanwhile (which ends the program).
    bool ReadScanFile(const std::string& path, CFolderTree& tree);

    bool scanning = false;
    bool closeAfterScan = false;
    bool startFailed = false;
    // The last scan file read (ImportScanFile, ShowGrowth) was refused; it was not cancelled.
    bool importRefused = false;
    bool startImportRefused = false;
};

extern CQuiltmapperApp theApp;
