/*
 * Carries the settings between the record, held by reference, and the dialog's controls.
 * OnInitDialog fills and sets the controls and OnOK reads them back with the same ids and offsets,
 * so a change to one needs the matching change in the other. The helpers look a control up by id
 * and type; where none matches, the step is skipped and the record's field keeps its value.
 */
#include "app/SettingsDialog.h"

#include "platform/Controls.h"
#include "view/AppSettings.h"

#include <cstddef>
#include <cstdint>

QM_IMPLEMENT_DYNAMIC(CSettingsDialog, CDialog, 0xFFFF)

namespace {
constexpr UINT kTemplate = 119;

// The density names stand for -3 .. 3, the scheme names for 0 .. 11.
constexpr const char* kDensityNames[] = {
    "Too Few Files", "Very Few Files",  "Few Files",      "Normal",
    "Lots of Files", "Very Many Files", "Too Many Files",
};
constexpr const char* kSchemeNames[] = {
    "Rainbow", "Desktop Colors", "White", "Light Gray", "Dark Gray", "Red",
    "Orange",  "Yellow",         "Green", "Aqua",       "Blue",      "Violet",
};
// List entries count from 0, so this is added on the way in and subtracted on the way out: density
// -3 selects entry 0, and entry 6 reads back as 3.
constexpr int kDensityOffset = 3;
// Half the slider's travel, which runs from 0 to 40: a bias of -20 stands at 0, a bias of 5 at 25.
constexpr int kBiasOffset = 20;

template <typename Control> Control* Item(const CDialog* dialog, int id) {
    return dynamic_cast<Control*>(dialog->GetDlgItem(id));
}

template <std::size_t N>
void FillList(const CDialog* dialog, int id, const char* const (&names)[N], int selected) {
    if (auto* list = Item<CComboBox>(dialog, id)) {
        for (const char* name : names)
            list->AddString(name);
        // Selected after the names are added, because the index refers to an entry of the filled
        // list.
        list->SetCurSel(selected);
    }
}

void SetCheck(const CDialog* dialog, int id, std::int32_t value) {
    if (auto* box = Item<CButton>(dialog, id))
        box->SetCheck(value);
}

void ReadList(const CDialog* dialog, int id, std::int32_t& field, int offset) {
    if (auto* list = Item<CComboBox>(dialog, id))
        field = list->GetCurSel() - offset;
}

void ReadCheck(const CDialog* dialog, int id, std::int32_t& field) {
    if (auto* box = Item<CButton>(dialog, id))
        field = box->GetCheck();
}
} // namespace

CSettingsDialog::CSettingsDialog(AppSettings& settings)
    : CDialog(kTemplate), m_settings(settings) {}

bool CSettingsDialog::OnInitDialog() {
    FillList(this, IDC_DENSITY, kDensityNames, m_settings.density + kDensityOffset);
    FillList(this, IDC_FILE_COLOR, kSchemeNames, m_settings.file_color);
    FillList(this, IDC_FOLDER_COLOR, kSchemeNames, m_settings.folder_color);
    SetCheck(this, IDC_AUTO_RESCAN, m_settings.auto_rescan);
    SetCheck(this, IDC_ANIMATED_ZOOM, m_settings.animated_zoom);
    SetCheck(this, IDC_DISABLE_DELETE, m_settings.disable_delete);
    if (auto* slider = Item<CSliderCtrl>(this, IDC_BIAS)) {
        // The range comes before the position, which is counted within it.
        slider->SetRangeMin(0, false);
        slider->SetRangeMax(2 * kBiasOffset, false);
        slider->SetPos(m_settings.bias + kBiasOffset);
    }
    CDialog::OnInitDialog();
    return true;
}

void CSettingsDialog::OnOK() {
    ReadList(this, IDC_DENSITY, m_settings.density, kDensityOffset);
    ReadList(this, IDC_FILE_COLOR, m_settings.file_color, 0);
    ReadList(this, IDC_FOLDER_COLOR, m_settings.folder_color, 0);
    ReadCheck(this, IDC_AUTO_RESCAN, m_settings.auto_rescan);
    ReadCheck(this, IDC_ANIMATED_ZOOM, m_settings.animated_zoom);
    ReadCheck(this, IDC_DISABLE_DELETE, m_settings.disable_delete);
    if (auto* slider = Item<CSliderCtrl>(this, IDC_BIAS))
        m_settings.bias = slider->GetPos() - kBiasOffset;
    // The base call closes the dialog, so the controls are read before it.
    CDialog::OnOK();
}

void CSettingsDialog::OnCancel() {
    CDialog::OnCancel();
}
