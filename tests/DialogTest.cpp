// Dialogs from templates: the window and its controls, commands from buttons and keys, the
// modeless cancel that only hides, and the modal run with its disabled owner.
#include "platform/Dialog.h"
#include "OwnerWindow.h"
#include "platform/Controls.h"
#include "platform/DC.h"
#include "platform/ListCtrl.h"
#include "platform/WndImpl.h"
#include "res/DialogTemplates.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QSlider>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr UINT kTemplate = 105; // the scan progress window: labels, a Cancel button and a bar

struct CountingDialog : CDialog {
    CountingDialog() : CDialog(kTemplate) {}
    int oks = 0;
    int cancels = 0;
    void OnOK() override {
        ++oks;
        CDialog::OnOK();
    }
    void OnCancel() override {
        ++cancels;
        CDialog::OnCancel();
    }
};

using Owner = OwnerWindow;

void SendKey(CWnd* wnd, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(wnd->Impl()->widget, &press);
}

CButton* Button(CWnd* dlg, int id) {
    return dynamic_cast<CButton*>(dlg->GetDlgItem(id));
}

// Every control of the template, in template order, as a child of its kind with the
// template's text, and the tab key going through the tab stops in template order.
void ExpectControlsOfTemplate(CDialog& dlg, const DlgTemplate* tpl) {
    ASSERT_EQ(dlg.Children().size(), tpl->itemCount);
    std::vector<QWidget*> stops;
    for (std::size_t i = 0; i < tpl->itemCount; ++i) {
        CWnd* c = dlg.Children()[i];
        const DlgItemTemplate& item = tpl->items[i];
        EXPECT_EQ(static_cast<int>(c->GetDlgCtrlID()), item.id);
        if (item.style & WS_TABSTOP)
            stops.push_back(c->Impl()->widget);
        switch (item.kind) {
        case DlgItemKind::Static:
            EXPECT_TRUE(c->IsKindOf(QM_RUNTIME_CLASS(CStatic)));
            EXPECT_EQ(c->GetWindowText(), item.text);
            break;
        case DlgItemKind::PushButton:
        case DlgItemKind::CheckBox:
            EXPECT_TRUE(c->IsKindOf(QM_RUNTIME_CLASS(CButton)));
            EXPECT_EQ(c->GetWindowText(), item.text);
            EXPECT_EQ(qobject_cast<QCheckBox*>(c->Impl()->widget) != nullptr,
                      item.kind == DlgItemKind::CheckBox);
            break;
        case DlgItemKind::ComboBox:
            EXPECT_TRUE(c->IsKindOf(QM_RUNTIME_CLASS(CComboBox)));
            break;
        case DlgItemKind::TrackBar:
            EXPECT_TRUE(c->IsKindOf(QM_RUNTIME_CLASS(CSliderCtrl)));
            break;
        case DlgItemKind::ProgressBar:
            EXPECT_TRUE(c->IsKindOf(QM_RUNTIME_CLASS(CProgressCtrl)));
            break;
        case DlgItemKind::ListView:
            EXPECT_TRUE(c->IsKindOf(QM_RUNTIME_CLASS(CListCtrl)));
            break;
        }
    }
    auto nextStop = [](QWidget* w) {
        QWidget* next = w->nextInFocusChain();
        while (next != w && !(next->focusPolicy() & Qt::TabFocus))
            next = next->nextInFocusChain();
        return next;
    };
    for (std::size_t i = 0; i + 1 < stops.size(); ++i)
        EXPECT_EQ(nextStop(stops[i]), stops[i + 1]) << "tab stop " << i;
}

TEST(Dialog, WindowFollowsItsTemplate) {
    const DlgTemplate* tpl = FindDialogTemplate(kTemplate);
    ASSERT_NE(tpl, nullptr);
    CDialog dlg;
    ASSERT_TRUE(dlg.Create(kTemplate, nullptr));
    EXPECT_EQ(dlg.GetWindowText(), "Scanning Disk...");
    EXPECT_TRUE(dlg.IsWindowVisible());

    // The client area is the template's size in dialog units, and the window cannot be resized.
    CSize units = CDialog::GetDialogBaseUnits();
    CRect client;
    dlg.GetClientRect(&client);
    EXPECT_NEAR(client.Width(), 242.0 * units.cx / 4, 0.5);
    EXPECT_NEAR(client.Height(), 54.0 * units.cy / 8, 0.5);
    QWidget* w = dlg.Impl()->widget;
    EXPECT_EQ(w->minimumSize(), w->maximumSize());

    // A small-captioned tool window without a close box.
    Qt::WindowFlags flags = w->windowFlags();
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_TRUE(flags & Qt::CustomizeWindowHint);
    EXPECT_FALSE(flags & Qt::WindowCloseButtonHint);

    ExpectControlsOfTemplate(dlg, tpl);

    // The first paint fills the client area with the desktop's 3-D face colour.
    dlg.UpdateWindow();
    dlg.Impl()->EnsureBuffer(); // a buffer of what the window shows
    QColor face = ToQColor(GetSysColor(COLOR_3DFACE));
    EXPECT_EQ(QColor(dlg.Impl()->backBuffer.pixel(client.Width() - 2, client.Height() - 2)), face);
    EXPECT_EQ(QColor(dlg.Impl()->backBuffer.pixel(1, 1)), face);
}

// The settings: lists, check boxes and a track bar besides labels and buttons.
TEST(Dialog, SettingsTemplateBuildsEveryKindOfControl) {
    const DlgTemplate* tpl = FindDialogTemplate(119);
    ASSERT_NE(tpl, nullptr);
    CDialog dlg;
    ASSERT_TRUE(dlg.Create(119, nullptr));
    EXPECT_EQ(dlg.GetWindowText(), "Quiltmapper Settings");
    EXPECT_TRUE(dlg.Impl()->widget->windowFlags() & Qt::WindowCloseButtonHint);
    ExpectControlsOfTemplate(dlg, tpl);
}

TEST(Dialog, UnknownTemplateMakesNoWindow) {
    CDialog dlg(9999);
    EXPECT_FALSE(dlg.Create(9999, nullptr));
    EXPECT_FALSE(dlg.IsWindow());
    EXPECT_EQ(dlg.DoModal(), -1);
}

TEST(Dialog, ControlTextsGoThroughTheWindowText) {
    CDialog dlg;
    ASSERT_TRUE(dlg.Create(kTemplate, nullptr));
    dlg.SetDlgItemText(1001, "/usr/share/doc & more");
    EXPECT_EQ(dlg.GetDlgItem(1001)->GetWindowText(), "/usr/share/doc & more");
    auto* label = static_cast<QLabel*>(dlg.GetDlgItem(1001)->Impl()->widget);
    EXPECT_EQ(label->text(), QString("/usr/share/doc & more")); // shown as given
    dlg.SetDlgItemInt(1002, static_cast<UINT>(-42), true);
    EXPECT_EQ(dlg.GetDlgItem(1002)->GetWindowText(), "-42");
    dlg.SetDlgItemInt(1003, 4000000000u, false);
    EXPECT_EQ(dlg.GetDlgItem(1003)->GetWindowText(), "4000000000");
    dlg.GetDlgItem(2)->SetWindowText("Stop");
    EXPECT_EQ(dlg.GetDlgItem(2)->GetWindowText(), "Stop");
}

TEST(Dialog, LabelsAreNotCutOff) {
    CDialog dlg;
    ASSERT_TRUE(dlg.Create(kTemplate, nullptr));
    for (CWnd* c : dlg.Children()) {
        if (!c->IsKindOf(QM_RUNTIME_CLASS(CStatic)) || c->GetWindowText().empty())
            continue;
        auto* label = static_cast<QLabel*>(c->Impl()->widget);
        EXPECT_GE(label->width(), QFontMetrics(label->font()).horizontalAdvance(label->text()))
            << c->GetWindowText();
    }
    // A text too long for the dialog grows the label no further than the client area; the path
    // line (SS_PATHELLIPSIS) keeps its width and shortens the text instead.
    CRect client;
    dlg.GetClientRect(&client);
    QWidget* count = dlg.GetDlgItem(1002)->Impl()->widget;
    QWidget* path = dlg.GetDlgItem(1001)->Impl()->widget;
    const int pathWidth = path->width();
    dlg.SetDlgItemText(1002, std::string(400, 'x'));
    dlg.SetDlgItemText(1001, std::string(400, 'x'));
    EXPECT_EQ(count->x() + count->width(), client.Width());
    EXPECT_EQ(path->width(), pathWidth);
    EXPECT_EQ(dlg.GetDlgItem(1001)->GetWindowText(), std::string(400, 'x'));

    // Check boxes too show their whole text.
    CDialog settings;
    ASSERT_TRUE(settings.Create(119, nullptr));
    for (CWnd* c : settings.Children()) {
        if (auto* box = qobject_cast<QCheckBox*>(c->Impl()->widget)) {
            EXPECT_GE(box->width(), box->sizeHint().width()) << c->GetWindowText();
        }
    }
}

TEST(Dialog, ProgressBarKeepsItsPositionInRange) {
    CDialog dlg;
    ASSERT_TRUE(dlg.Create(kTemplate, nullptr));
    auto* bar = dynamic_cast<CProgressCtrl*>(dlg.GetDlgItem(1011));
    ASSERT_NE(bar, nullptr);
    bar->SetRange(0, 4096);
    struct Case {
        int pos;
        int shown;
    };
    for (Case c : {Case{2048, 2048}, Case{4096, 4096}, Case{5000, 4096}, Case{-3, 0}}) {
        bar->SetPos(c.pos);
        EXPECT_EQ(bar->GetPos(), c.shown) << c.pos;
    }
}

// A drop-down list selects nothing by itself; a check box ticks itself and sends no command;
// a track bar keeps its position in its range and ticks every position along its top.
TEST(Dialog, ListCheckBoxAndTrackBarFollowTheWindowSystem) {
    struct Counting : CDialog {
        Counting() : CDialog(119) {}
        std::vector<UINT> commands;
        bool OnCommand(UINT id) override {
            commands.push_back(id);
            return CDialog::OnCommand(id);
        }
    } dlg;
    ASSERT_TRUE(dlg.Create(119, nullptr));

    auto* list = dynamic_cast<CComboBox*>(dlg.GetDlgItem(1006));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->AddString("one"), 0);
    EXPECT_EQ(list->AddString("two"), 1);
    EXPECT_EQ(list->GetCurSel(), CB_ERR);
    EXPECT_EQ(list->SetCurSel(1), 1);
    EXPECT_EQ(list->GetCurSel(), 1);
    EXPECT_EQ(list->AddString("three"), 2);
    EXPECT_EQ(list->GetCurSel(), 1);
    EXPECT_EQ(list->SetCurSel(3), CB_ERR);
    EXPECT_EQ(list->GetCurSel(), CB_ERR);

    auto* box = dynamic_cast<CButton*>(dlg.GetDlgItem(1007));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetCheck(), BST_UNCHECKED);
    box->Click();
    EXPECT_EQ(box->GetCheck(), BST_CHECKED);
    box->SetCheck(BST_UNCHECKED);
    EXPECT_EQ(box->GetCheck(), BST_UNCHECKED);
    EXPECT_TRUE(dlg.commands.empty());
    EXPECT_EQ(Button(&dlg, IDOK)->GetCheck(), BST_UNCHECKED);

    auto* slider = dynamic_cast<CSliderCtrl*>(dlg.GetDlgItem(1010));
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->GetRangeMin(), 0);
    EXPECT_EQ(slider->GetRangeMax(), 100);
    slider->SetRange(0, 40);
    for (auto [pos, shown] : {std::pair{20, 20}, {41, 40}, {-1, 0}}) {
        slider->SetPos(pos);
        EXPECT_EQ(slider->GetPos(), shown) << pos;
    }
    slider->SetPos(40);
    slider->SetRangeMax(10);
    EXPECT_EQ(slider->GetPos(), 10);
    auto* widget = qobject_cast<QSlider*>(slider->Impl()->widget);
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->tickPosition(), QSlider::TicksAbove);
    EXPECT_EQ(widget->tickInterval(), 1);
}

TEST(Dialog, CancelButtonEscapeAndCloseCancelAModelessDialogWithoutEndingIt) {
    CountingDialog dlg;
    ASSERT_TRUE(dlg.Create(kTemplate, nullptr));
    ASSERT_NE(Button(&dlg, IDCANCEL), nullptr);

    Button(&dlg, IDCANCEL)->Click();
    EXPECT_EQ(dlg.cancels, 1);
    EXPECT_FALSE(dlg.IsWindowVisible());
    EXPECT_TRUE(dlg.IsWindow());
    EXPECT_EQ(dlg.Children().size(), 7u);

    // Escape reaches the dialog also from the focused button.
    dlg.ShowWindow(SW_SHOW);
    SendKey(dlg.GetDlgItem(IDCANCEL), Qt::Key_Escape);
    EXPECT_EQ(dlg.cancels, 2);
    EXPECT_FALSE(dlg.IsWindowVisible());

    dlg.ShowWindow(SW_SHOW);
    QCloseEvent close;
    QApplication::sendEvent(dlg.Impl()->widget, &close);
    EXPECT_EQ(dlg.cancels, 3);
    EXPECT_TRUE(dlg.IsWindow());

    // A disabled Cancel button keeps Escape from cancelling; Enter without a default button
    // is OK.
    dlg.ShowWindow(SW_SHOW);
    dlg.GetDlgItem(IDCANCEL)->EnableWindow(false);
    SendKey(&dlg, Qt::Key_Escape);
    EXPECT_EQ(dlg.cancels, 3);
    SendKey(&dlg, Qt::Key_Return);
    EXPECT_EQ(dlg.oks, 1);
}

// A dialog that ends its window from inside the button's click handler.
struct SelfEndingDialog : CDialog {
    void OnCancel() override { DestroyWindow(); }
};

TEST(Dialog, ModelessDialogForgetsAnOwnerThatWent) {
    auto owner = std::make_unique<Owner>();
    ASSERT_TRUE(owner->Make());
    CDialog dlg;
    ASSERT_TRUE(dlg.Create(kTemplate, owner.get()));
    EXPECT_EQ(dlg.GetOwner(), owner.get());
    owner.reset();
    EXPECT_EQ(dlg.GetOwner(), nullptr);
    EXPECT_TRUE(dlg.IsWindow());
}

TEST(Dialog, DialogMayEndInsideItsButtonHandler) {
    SelfEndingDialog dlg;
    ASSERT_TRUE(dlg.Create(kTemplate, nullptr));
    Button(&dlg, IDCANCEL)->Click();
    EXPECT_FALSE(dlg.IsWindow());
    EXPECT_TRUE(dlg.Children().empty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(Dialog, ModalRunDisablesItsOwnerAndReturnsTheEndCode) {
    Owner owner;
    ASSERT_TRUE(owner.Make());
    struct Case {
        bool byButton; // Cancel pressed, or EndDialog called directly
        int expected;
    };
    for (Case c : {Case{false, 42}, Case{true, IDCANCEL}}) {
        CountingDialog dlg;
        bool ownerEnabledDuringRun = true;
        bool dialogUsable = false;
        QTimer::singleShot(0, [&] {
            ownerEnabledDuringRun = owner.IsWindowEnabled();
            dialogUsable = dlg.IsWindowVisible() && dlg.IsWindowEnabled() &&
                           dlg.GetDlgItem(IDCANCEL)->IsWindowEnabled() && dlg.IsModal();
            if (c.byButton)
                Button(&dlg, IDCANCEL)->Click();
            else
                dlg.EndDialog(42);
        });
        EXPECT_EQ(dlg.DoModal(&owner), c.expected);
        EXPECT_FALSE(ownerEnabledDuringRun);
        EXPECT_TRUE(dialogUsable);
        EXPECT_TRUE(owner.IsWindowEnabled());
        EXPECT_FALSE(dlg.IsWindow());
        EXPECT_FALSE(dlg.IsModal());
        EXPECT_EQ(dlg.cancels, c.byButton ? 1 : 0);
    }
}

// EndDialog in OnInitDialog: the run ends before it starts.
struct EndsAtOnce : CDialog {
    EndsAtOnce() : CDialog(kTemplate) {}
    bool OnInitDialog() override {
        EndDialog(7);
        return true;
    }
};

TEST(Dialog, ModalRunEndedDuringInitReturnsAtOnce) {
    Owner owner;
    ASSERT_TRUE(owner.Make());
    EndsAtOnce dlg;
    EXPECT_EQ(dlg.DoModal(&owner), 7);
    EXPECT_TRUE(owner.IsWindowEnabled());
    EXPECT_FALSE(dlg.IsWindow());
}

// The owner may go while the dialog runs; the run must not touch it afterwards.
TEST(Dialog, ModalRunSurvivesTheEndOfItsOwner) {
    auto* owner = new Owner;
    ASSERT_TRUE(owner->Make());
    CountingDialog dlg;
    QTimer::singleShot(0, [&] {
        delete owner;
        dlg.EndDialog(5);
    });
    EXPECT_EQ(dlg.DoModal(owner), 5);
    EXPECT_FALSE(dlg.IsWindow());
    EXPECT_EQ(dlg.GetOwner(), nullptr);
}

// A run that ends without EndDialog (the application quits, the window is destroyed) is no
// choice: it returns -1, never 0, which a caller would take for a real answer.
TEST(Dialog, ModalRunEndedOtherwiseReturnsMinusOne) {
    Owner owner;
    ASSERT_TRUE(owner.Make());
    for (bool byQuit : {true, false}) {
        CountingDialog dlg;
        QTimer::singleShot(0, [&] {
            if (byQuit)
                QCoreApplication::exit(0);
            else
                dlg.DestroyWindow();
        });
        EXPECT_EQ(dlg.DoModal(&owner), -1) << (byQuit ? "quit" : "destroyed");
        EXPECT_FALSE(dlg.IsWindow());
        EXPECT_TRUE(owner.IsWindowEnabled());
        if (byQuit) { // take the quit back for the tests after this one
            QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
            QCoreApplication::exec();
        }
    }
}

} // namespace
