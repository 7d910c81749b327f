// CFolderDialog: the modeless "Scanning Disk..." window shown while a drive is scanned: the
// folder being read, the counts of files and folders, a progress bar of the bytes found against
// the used bytes, and a searching picture. The scan writes the counters and flags and calls
// Update at most every 200 ms; the dialog throttles itself to the same cadence. Cancel sets
// `cancelled` and hides the window.
#pragma once

#include "platform/Dialog.h"

#include <cstdint>
#include <string>

class CFolderTree;

class CFolderDialog : public CDialog {
    QM_DECLARE_DYNAMIC(CFolderDialog)
public:
    CFolderDialog();
    ~CFolderDialog() override;

    // Creates the window from template 105, owned by `owner`.
    bool CreateModeless(CWnd* owner);
    virtual void Reset();
    virtual void Update(CFolderTree* tree);
    virtual void ShowFinal(CFolderTree* tree);
    void OnCancel() override;

    std::int32_t filesFound = 0;
    std::int32_t foldersFound = 0;
    std::string folderPath;
    std::int32_t cancelled = 0;
    std::int32_t filesChanged = 0;
    std::int32_t foldersChanged = 0;
    std::int32_t pathChanged = 0;
    std::uint32_t lastUpdateTick = 0;
    std::int32_t animationStep = 0;
};
