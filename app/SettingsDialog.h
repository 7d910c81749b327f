// CSettingsDialog: the modal dialog "Quiltmapper Settings" (template 119) in which the user
// changes the seven settings. It shows the record it is given and, on OK, writes the controls
// straight back into it before it closes; saving the record and redrawing the map are the
// caller's. Cancel, Escape and the close box change nothing.
#pragma once

#include "platform/Dialog.h"

struct AppSettings;

// The control ids of template 119.
constexpr int IDC_DENSITY = 1006;
constexpr int IDC_ANIMATED_ZOOM = 1007;
constexpr int IDC_AUTO_RESCAN = 1008;
constexpr int IDC_FILE_COLOR = 1009;
constexpr int IDC_BIAS = 1010;
constexpr int IDC_FOLDER_COLOR = 1011;
constexpr int IDC_DISABLE_DELETE = 1012;

class CSettingsDialog : public CDialog {
    QM_DECLARE_DYNAMIC(CSettingsDialog)
public:
    explicit CSettingsDialog(AppSettings& settings);

    // Fills the lists and sets every control from the record; the focus goes to the first
    // control.
    bool OnInitDialog() override;
    // Reads every control into the record, then closes with IDOK.
    void OnOK() override;
    void OnCancel() override;

private:
    AppSettings& m_settings;
};
