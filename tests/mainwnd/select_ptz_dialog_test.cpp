// The PTZ selection pop-up offscreen: its layout for a channel device and for
// a PTZ device, the number it starts with, the integer check on OK and the
// result of each way out.
#include "mainwnd/select_ptz_dialog.h"

#include "core/app_state.h"
#include "support/qt_app.h"
#include "support/recording_notifier.h"
#include "support/scripted_modal_runner.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace vexlo;

namespace {

class SelectPtzDialog : public ::testing::Test {
protected:
    SelectPtzDialog()
    {
        // The dialog's devices come from the AppState set here as g_lpApp: one channel device and
        // two RS485 devices at addresses 1 and 2. The destructor clears the pointer again.
        g_lpApp = &m_app;
        m_app.C_ControlD.AddDevice(0, 0, 14, ADF_CHANNEL_DEVICE);
        m_app.C_ControlD.AddDevice(2400, 1, 11, ADF_RS485_DEVICE);
        m_app.C_ControlD.AddDevice(2400, 2, 18, ADF_RS485_DEVICE);
    }
    ~SelectPtzDialog() override { g_lpApp = nullptr; }

    // Runs the pop-up with `script` in place of the user: its result.
    int Run(CSelectPtzDialog &dialog, const std::function<void(CSelectPtzDialog &)> &script)
    {
        // Returns what the runner gives back for the dialog after `script` has acted on it.
        test::ScriptedModalRunner runner([&](QDialog &d) { script(dynamic_cast<CSelectPtzDialog &>(d)); });
        return runner.Run(dialog);
    }

    AppState m_app;
    test::RecordingNotifier m_notifier;
};

TEST_F(SelectPtzDialog, ChannelDeviceHasNoWayBack)
{
    // The scale of 1.5 applies to every geometry checked in this test.
    m_app.m_fDpiScale = 1.5f;
    ASSERT_EQ(m_app.C_ControlD.MakeCurrent(ADF_CHANNEL_DEVICE, 0), 0);
    CSelectPtzDialog dialog;
    Run(dialog, [](CSelectPtzDialog &d) {
        EXPECT_FALSE(d.Button(CSelectPtzDialog::IDC_ESC)->isVisible());
        // CANCEL sits where ESC would be.
        EXPECT_EQ(d.Button(CSelectPtzDialog::IDCANCEL)->geometry(), QRect(257, 63, 147, 55));
        EXPECT_EQ(d.Field()->text(), QStringLiteral("1"));
        EXPECT_EQ(d.Button(CSelectPtzDialog::IDOK)->geometry(), QRect(29, 66, 76, 55)); // 11, 25, 29 x 21 units
    });
    // No button was pressed, and m_iSelectNo is 1, the number the field started with.
    EXPECT_EQ(dialog.m_iSelectNo, 1);
}

TEST_F(SelectPtzDialog, PtzDeviceShowsItsNumberAndTheWayBack)
{
    m_app.m_fDpiScale = 1.0f;
    // For this device the field shows 2.
    ASSERT_EQ(m_app.C_ControlD.MakeCurrent(ADF_RS485_DEVICE, 1), 0); // the second RS485 device
    CSelectPtzDialog dialog;
    const int result = Run(dialog, [](CSelectPtzDialog &d) {
        QPushButton *esc = d.Button(CSelectPtzDialog::IDC_ESC);
        EXPECT_TRUE(esc->isVisible());
        EXPECT_EQ(esc->toolTip(), QStringLiteral("Back to control center "));
        EXPECT_EQ(esc->geometry(), QRect(210, 40, 60, 40));
        EXPECT_EQ(d.Button(CSelectPtzDialog::IDCANCEL)->geometry(), QRect(89, 44, 98, 37));
        EXPECT_EQ(d.Field()->text(), QStringLiteral("2"));
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Select PTZ device"));
        esc->click();
    });
    // ESC ends the dialog with IDC_PTZ_BACK, a result distinct from IDCANCEL.
    EXPECT_EQ(result, CSelectPtzDialog::IDC_PTZ_BACK);
}

TEST_F(SelectPtzDialog, ResultsAndTheIntegerCheck)
{
    struct Case {
        const char *name;
        const char *text;
        int button; // 0: the Escape key
        int result;
        int selectNo; // after the run
        bool warned;
    } cases[] = {
        {"OK with a number", "12", CSelectPtzDialog::IDOK, CSelectPtzDialog::IDOK, 12, false},
        {"OK with blanks and a sign", " +7 ", CSelectPtzDialog::IDOK, CSelectPtzDialog::IDOK, 7, false},
        // The range is the caller's to check.
        {"OK with a negative number", "-3", CSelectPtzDialog::IDOK, CSelectPtzDialog::IDOK, -3, false},
        {"OK with text stays open", "abc", CSelectPtzDialog::IDOK, 0, 1, true},
        {"OK with an empty field stays open", "", CSelectPtzDialog::IDOK, 0, 1, true},
        {"OK with a number too large stays open", "99999999999", CSelectPtzDialog::IDOK, 0, 1, true},
        {"CANCEL", "5", CSelectPtzDialog::IDCANCEL, CSelectPtzDialog::IDCANCEL, 1, false},
        {"the Escape key", "5", 0, CSelectPtzDialog::IDCANCEL, 1, false},
    };
    // Every case uses the channel device, whose field starts at 1, so runs that are rejected or
    // cancelled leave m_iSelectNo at 1.
    ASSERT_EQ(m_app.C_ControlD.MakeCurrent(ADF_CHANNEL_DEVICE, 0), 0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_notifier.Clear();
        // A fresh dialog each round, so an accepted number cannot carry over to the next case.
        CSelectPtzDialog dialog;
        bool openAfter = false;
        const int result = Run(dialog, [&](CSelectPtzDialog &d) {
            d.Field()->setText(QString::fromLatin1(c.text));
            if (c.button)
                d.Button(c.button)->click();
            else
                QTest::keyClick(&d, Qt::Key_Escape);
            // OK with text, an empty field or a number beyond int range warns and keeps the dialog
            // open, and the runner then reports 0.
            openAfter = d.isVisible();
        });
        EXPECT_EQ(result, c.result);
        // m_iSelectNo changes only when OK accepts the text; CANCEL and Escape leave it at 1 even
        // with 5 typed in the field.
        EXPECT_EQ(dialog.m_iSelectNo, c.selectNo);
        EXPECT_EQ(openAfter, c.warned);
        EXPECT_EQ(m_notifier.Shown(), c.warned ? std::vector<std::string>{"Please enter an integer."}
                                               : std::vector<std::string>{});
    }
}

} // namespace
