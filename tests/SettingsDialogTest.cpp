// The settings dialog: every control shows its setting, OK reads them all back, and Cancel,
// Escape and the close box leave the record as it was.
#include "app/SettingsDialog.h"
#include "PendingQuit.h"
#include "platform/Controls.h"
#include "platform/WndImpl.h"
#include "view/AppSettings.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Each test hands RunDialog a record and a callback that works the real controls while the dialog
// is modal. The callback runs inside the dialog's own event loop, finds the window through
// OpenDialog, and has to end the dialog itself, since DoModal returns only then. What it sees
// leaves through captured locals. The checks that follow compare DoModal's result and the record
// with what the user's moves should have produced.
CSettingsDialog* OpenDialog() {
    for (CWnd* w : CWnd::TopLevelWindows())
        if (auto* found = dynamic_cast<CSettingsDialog*>(w);
            found != nullptr && w->IsWindowVisible())
            return found;
    return nullptr;
}

// Runs the dialog over `settings`; `act` gets it while it is modal and ends it.
int RunDialog(AppSettings& settings, const std::function<void(CSettingsDialog&)>& act) {
    ForgetEarlierQuit();
    // DoModal blocks, so the work is queued before it is called; a timer of zero fires once the
    // modal loop handles events, when the window is up. The lambda returns void, which ASSERT_NE
    // requires.
    QTimer::singleShot(0, [act] {
        CSettingsDialog* dialog = OpenDialog();
        ASSERT_NE(dialog, nullptr);
        act(*dialog);
    });
    CSettingsDialog dialog(settings);
    return dialog.DoModal();
}

// Gives null when the id is absent or belongs to another kind of control. The callers use the
// result unchecked, so an id must be passed to the helper of its own kind; the same holds for Box
// and Slider.
CComboBox* List(CDialog& dialog, int id) {
    return dynamic_cast<CComboBox*>(dialog.GetDlgItem(id));
}
CButton* Box(CDialog& dialog, int id) {
    return dynamic_cast<CButton*>(dialog.GetDlgItem(id));
}
CSliderCtrl* Slider(CDialog& dialog) {
    return dynamic_cast<CSliderCtrl*>(dialog.GetDlgItem(IDC_BIAS));
}

// sendEvent delivers before it returns, so the effect of the key can be checked on the next line.
// The event lives on the stack because sendEvent, unlike postEvent, does not take ownership.
void SendKey(CWnd* wnd, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(wnd->Impl()->widget, &press);
}

// Compares field by field, so a setting added to AppSettings has to be added here too, or the
// tests would not notice it changing.
bool operator==(const AppSettings& a, const AppSettings& b) {
    return a.density == b.density && a.file_color == b.file_color &&
           a.folder_color == b.folder_color && a.auto_rescan == b.auto_rescan &&
           a.animated_zoom == b.animated_zoom && a.disable_delete == b.disable_delete &&
           a.bias == b.bias;
}

// What the dialog shows for a record, read off its controls.
struct Shown {
    std::string density;
    std::string fileColor;
    std::string folderColor;
    int autoRescan;
    int animatedZoom;
    int disableDelete;
    // The slider's position, not the bias: it counts from 0 to 40, with a bias of 0 at 20.
    int slider;
};

Shown ShownBy(CSettingsDialog& dialog) {
    // Reads the text at the selected index, so each list must have a selection.
    auto text = [&](int id) { return List(dialog, id)->GetLBText(List(dialog, id)->GetCurSel()); };
    return {text(IDC_DENSITY),
            text(IDC_FILE_COLOR),
            text(IDC_FOLDER_COLOR),
            Box(dialog, IDC_AUTO_RESCAN)->GetCheck(),
            Box(dialog, IDC_ANIMATED_ZOOM)->GetCheck(),
            Box(dialog, IDC_DISABLE_DELETE)->GetCheck(),
            Slider(dialog)->GetPos()};
}

TEST(SettingsDialog, ControlsShowTheSettingsAndOkUntouchedGivesThemBack) {
    struct Case {
        AppSettings settings;
        Shown shown;
    };
    // The rows cover both ends and the middle of density and bias. Density -3 is list index 0, 0
    // is index 3 and 3 is index 6; bias -20, 0 and 20 become positions 0, 20 and 40. Colors are
    // list indexes as they stand, so 5 is "Red" and 11 is "Violet".
    const Case cases[] = {
        {{-3, 0, 11, 0, 1, 0, -20}, {"Too Few Files", "Rainbow", "Violet", 0, 1, 0, 0}},
        {{0, 5, 1, 1, 0, 0, 0}, {"Normal", "Red", "Desktop Colors", 1, 0, 0, 20}},
        {{3, 11, 9, 1, 1, 1, 20}, {"Too Many Files", "Violet", "Aqua", 1, 1, 1, 40}},
    };
    for (const Case& c : cases) {
        AppSettings settings = c.settings;
        Shown shown{};
        bool focusOnDensity = false;
        int listSizes[3] = {};
        int sliderRange[2] = {};
        const int result = RunDialog(settings, [&](CSettingsDialog& dialog) {
            // Everything is read before the click on OK, because the dialog object is gone once
            // RunDialog returns.
            shown = ShownBy(dialog);
            // The control that has the focus whenever the dialog's window is active.
            focusOnDensity =
                dialog.Impl()->widget->focusWidget() == List(dialog, IDC_DENSITY)->Impl()->widget;
            listSizes[0] = List(dialog, IDC_DENSITY)->GetCount();
            listSizes[1] = List(dialog, IDC_FILE_COLOR)->GetCount();
            listSizes[2] = List(dialog, IDC_FOLDER_COLOR)->GetCount();
            sliderRange[0] = Slider(dialog)->GetRangeMin();
            sliderRange[1] = Slider(dialog)->GetRangeMax();
            dynamic_cast<CButton*>(dialog.GetDlgItem(IDOK))->Click();
        });
        EXPECT_EQ(result, IDOK);
        EXPECT_EQ(shown.density, c.shown.density);
        EXPECT_EQ(shown.fileColor, c.shown.fileColor);
        EXPECT_EQ(shown.folderColor, c.shown.folderColor);
        EXPECT_EQ(shown.autoRescan, c.shown.autoRescan);
        EXPECT_EQ(shown.animatedZoom, c.shown.animatedZoom);
        EXPECT_EQ(shown.disableDelete, c.shown.disableDelete);
        EXPECT_EQ(shown.slider, c.shown.slider);
        EXPECT_TRUE(focusOnDensity);
        EXPECT_EQ(listSizes[0], 7);
        EXPECT_EQ(listSizes[1], 12);
        EXPECT_EQ(listSizes[2], 12);
        EXPECT_EQ(sliderRange[0], 0);
        EXPECT_EQ(sliderRange[1], 40);
        // Proves the round trip: a slider at 0 must come back as bias -20 and list index 0 as
        // density -3, not as the raw control values.
        EXPECT_TRUE(settings == c.settings) << "density " << settings.density;
    }
}

TEST(SettingsDialog, ListsHoldTheNamesInOrder) {
    AppSettings settings;
    std::vector<std::string> density, colors;
    RunDialog(settings, [&](CSettingsDialog& dialog) {
        for (int i = 0; i < List(dialog, IDC_DENSITY)->GetCount(); ++i)
            density.push_back(List(dialog, IDC_DENSITY)->GetLBText(i));
        // One index walks both color lists, as they must hold the same names in the same order.
        for (int i = 0; i < List(dialog, IDC_FILE_COLOR)->GetCount(); ++i) {
            colors.push_back(List(dialog, IDC_FILE_COLOR)->GetLBText(i));
            EXPECT_EQ(List(dialog, IDC_FOLDER_COLOR)->GetLBText(i), colors.back());
        }
        dialog.OnCancel();
    });
    // The order is part of the stored format: a density is its index minus 3 and a color is its
    // index. Moving a name would change the meaning of settings already saved.
    EXPECT_EQ(density,
              (std::vector<std::string>{"Too Few Files", "Very Few Files", "Few Files", "Normal",
                                        "Lots of Files", "Very Many Files", "Too Many Files"}));
    EXPECT_EQ(colors, (std::vector<std::string>{"Rainbow", "Desktop Colors", "White", "Light Gray",
                                                "Dark Gray", "Red", "Orange", "Yellow", "Green",
                                                "Aqua", "Blue", "Violet"}));
}

// The user's own moves: one key to the right from the middle of the slider, another scheme
// and density picked, a box ticked, then Enter (the default button).
TEST(SettingsDialog, OkReadsTheControlsTheUserChanged) {
    // Starts from the defaults, on which the checks below rely: bias 0, delete not disabled, file
    // color 0 and animated zoom on.
    AppSettings settings;
    const int result = RunDialog(settings, [](CSettingsDialog& dialog) {
        Slider(dialog)->SetFocus();
        SendKey(Slider(dialog), Qt::Key_Right);
        List(dialog, IDC_FOLDER_COLOR)->SetCurSel(11);
        List(dialog, IDC_DENSITY)->SetCurSel(1);
        Box(dialog, IDC_DISABLE_DELETE)->Click();
        // Enter is sent from a check box, so it must reach OK as the default button and not
        // through OK's own focus.
        Box(dialog, IDC_DISABLE_DELETE)->SetFocus();
        SendKey(Box(dialog, IDC_DISABLE_DELETE), Qt::Key_Return);
    });
    EXPECT_EQ(result, IDOK);
    // The key moves the slider from 20 to 21, which reads back as 21 - 20 = 1.
    EXPECT_EQ(settings.bias, 1);
    EXPECT_EQ(settings.folder_color, 11);
    // List index 1 gives 1 - 3 = -2.
    EXPECT_EQ(settings.density, -2);
    EXPECT_EQ(settings.disable_delete, 1);
    // The last two settings were not touched and must keep their defaults.
    EXPECT_EQ(settings.file_color, 0);
    EXPECT_EQ(settings.animated_zoom, 1);
}

TEST(SettingsDialog, CancelEscapeAndTheCloseBoxChangeNothing) {
    const std::function<void(CSettingsDialog&)> ways[] = {
        [](CSettingsDialog& d) { dynamic_cast<CButton*>(d.GetDlgItem(IDCANCEL))->Click(); },
        [](CSettingsDialog& d) { SendKey(List(d, IDC_DENSITY), Qt::Key_Escape); },
        [](CSettingsDialog& d) {
            QCloseEvent close;
            QApplication::sendEvent(d.Impl()->widget, &close);
        },
    };
    for (const auto& end : ways) {
        // The values differ from what the callback sets below: density 2 against index 0 (-3),
        // rescan on against a click that clears it, and bias -7 against position 40 (20). A dialog
        // that wrote any of these edits to the record would therefore be caught.
        const AppSettings before{2, 3, 4, 1, 0, 1, -7};
        AppSettings settings = before;
        const int result = RunDialog(settings, [&](CSettingsDialog& dialog) {
            List(dialog, IDC_DENSITY)->SetCurSel(0);
            Box(dialog, IDC_AUTO_RESCAN)->Click();
            Slider(dialog)->SetPos(40);
            // Runs last, so the edits are already in the controls when the dialog is dismissed.
            end(dialog);
        });
        EXPECT_EQ(result, IDCANCEL);
        EXPECT_TRUE(settings == before);
    }
}

} // namespace
