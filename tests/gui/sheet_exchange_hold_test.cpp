// The setup sheet's exchanges against a device that holds its answer: while
// the setup command's read waits for /GetSysCfg.cgi, APPLY for /SetSysCfg.cgi
// and the Date page's read for a silent device, the UI thread's event loop
// keeps turning, the live picture keeps being drawn and shown, the sheet's
// progress bar moves and the sheet takes no other command. The device answers
// only once all that was seen, so no count depends on the machine's pace.
// Afterwards the device has what APPLY sent and the window has ended as
// before; REBOOT ends once sent while the device holds it, and a close while
// the device holds ends as before.
#include "mainwnd/vexlo_dlg.h"

#include "app/client_parts.h"
#include "core/app_state.h"
#include "core/vexlo_app.h"
#include "liveview/frame_drawer.h"
#include "liveview/image_threads.h"
#include "liveview/receive_thread.h"
#include "liveview/video_size_mode.h"
#include "mainwnd/video_surface.h"

#include "setup/pages/peripheral_page.h"
#include "setup/system_dialog.h"

#include "main_window_session.h"
#include "support/event_loop_turns.h"
#include "support/sheet_exchange_wait.h"
#include "support/time_scale.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

using namespace vexlo;
using namespace vexlo::test;

namespace {

// What the UI showed while the sheet's exchange ran. The device holds its
// reply until the UI thread has turned, drawn and shown this much (and, with
// a sheet, moved the bar this much), so the counts never depend on the pace.
constexpr uint32_t kFramesWhileHeld = 10;
constexpr int kPicturesWhileHeld = 10;
constexpr size_t kBarPositionsWhileHeld = 3;

struct HoldSamples {
    int turns = 0;              // turns of the UI thread's event loop
    bool letGo = false;         // the device was let go while the exchange still ran
    uint32_t framesDrawn = 0;   // pictures drawn meanwhile
    int shownPictures = 0;      // distinct pictures the video area showed
    std::set<int32_t> progress; // the bar's positions seen
    bool commandsTaken = false; // a button or the tree was enabled
};

// Whether `sheet` would take a command now: one of its buttons or its page
// tree is enabled.
bool CommandsTaken(MySystemDialog &sheet)
{
    bool taken = sheet.PageTree()->isEnabled();
    for (int id : {8000, 8001, 8002})
        if (QPushButton *b = sheet.Button(id))
            taken |= b->isEnabled();
    return taken;
}

// Samples the UI thread (on the UI thread, through its own event loop) while
// `busy` holds: the setup command's read (no sheet yet) or the sheet's
// exchange; once all was seen, `letGo` lets the device answer.
HoldSamples SampleWhile(const std::function<bool()> &busy, MySystemDialog *sheet, CVexloDlg &window,
                        const std::atomic<uint32_t> &frames, const std::function<bool()> &letGo)
{
    HoldSamples s;
    const uint32_t framesBefore = frames.load();
    qint64 lastShown = window.VideoArea()->ShownImage().cacheKey();
    const auto look = [&] {
        const qint64 shown = window.VideoArea()->ShownImage().cacheKey();
        if (shown != lastShown) {
            ++s.shownPictures;
            lastShown = shown;
        }
        if (sheet) {
            s.progress.insert(sheet->ProgressBlock()->State().pos);
            s.commandsTaken |= CommandsTaken(*sheet);
        }
    };
    const auto seen = [&] {
        return frames.load() - framesBefore >= kFramesWhileHeld && s.shownPictures >= kPicturesWhileHeld &&
               (!sheet || s.progress.size() >= kBarPositionsWhileHeld);
    };
    const EventLoopTurns turns = TurnWhileHeld(&window, busy, look, seen, letGo);
    s.turns = turns.turns;
    s.letGo = turns.letGo;
    s.framesDrawn = frames.load() - framesBefore;
    return s;
}

class SheetExchangeHold : public MainWindowSession {
protected:
    // A video server with firmware that reads the whole configuration at once.
    std::vector<std::string> Device() const override { return {"--model", "K3T1", "--firmware", "1010"}; }
    std::string Stream() const override { return "stream form=auto fps=25 res=0 mode=0 repeat=8"; }

    // A reply that the device holds until the test lets it go, at most a
    // minute: a UI thread that waited for it would see out the whole minute.
    static std::string Hold() { return "hold=60000"; }
    // Lets the held replies go; false while none has reached its hold yet.
    bool LetTheDeviceAnswer() { return m_sim.Control("release") != "OK 0"; }

    // The setup command's sheet, once its read has ended (null when none came).
    QPointer<MySystemDialog> OpenSheet()
    {
        m_window->OnCommand(1006);
        EXPECT_TRUE(WaitForSetupRead(*m_window));
        return m_window->SystemDialog();
    }

    // The setup command closes `sheet` while its exchange waits for the
    // device: the exchange stops at its wait, the worker is joined at once and
    // nothing is shown. A close that waited for the device would wait out its
    // time-out (fixed at kUntestedWaitMs here).
    void ExpectTheCloseStopsTheExchange(const QPointer<MySystemDialog> &sheet)
    {
        QElapsedTimer closing;
        closing.start();
        m_window->OnCommand(1006);
        ASSERT_TRUE(WaitForSetupRead(*m_window));
        EXPECT_LT(closing.elapsed(), kAtOnceBoundMs);
        EXPECT_FALSE(sheet);
        EXPECT_EQ(m_window->SystemDialogOpen(), 0);
        QTest::qWait(200);
        EXPECT_TRUE(m_notifier.Shown().empty());
    }

    void ExpectTheUiLived(const HoldSamples &s, bool sheet = true)
    {
        EXPECT_GE(s.turns, kHeldTurns) << "the UI thread's event loop stood while the device held its reply";
        EXPECT_GE(s.framesDrawn, kFramesWhileHeld);
        EXPECT_GE(s.shownPictures, kPicturesWhileHeld);
        if (sheet) {
            EXPECT_GE(s.progress.size(), kBarPositionsWhileHeld) << "the progress bar stood still";
            EXPECT_FALSE(s.commandsTaken) << "the sheet took commands while the exchange ran";
        }
        EXPECT_TRUE(s.letGo) << "the exchange did not wait for the device's reply";
    }

    // The command waits are not what is tested: the device's hold ends first.
    ScopedTiming m_commandTimeout{Timing::CommandTimeout};
    ScopedTiming m_configReadTimeout{Timing::ConfigReadTimeout};
};

} // namespace

TEST_F(SheetExchangeHold, OpenAndApplyWhileTheDeviceHoldsTheReadAndTheWrite)
{
    ASSERT_TRUE(Connect());
    ScopedTimeScale fullTimes(1.0);

    // The setup command's read held: the window lives, no sheet until it ends.
    ASSERT_EQ(m_sim.Control("fault /GetSysCfg.cgi " + Hold()), "OK");
    m_window->OnCommand(1006);
    ASSERT_TRUE(m_window->SetupReadRunning());
    m_window->OnCommand(1006); // not taken while the read runs
    const HoldSamples read = SampleWhile([&] { return m_window->SetupReadRunning(); }, nullptr, *m_window, m_frames,
                                         [&] { return LetTheDeviceAnswer(); });
    ASSERT_EQ(m_sim.Control("clear /GetSysCfg.cgi"), "OK");
    ExpectTheUiLived(read, false);
    ASSERT_TRUE(WaitForSetupRead(*m_window));
    EXPECT_EQ(m_window->SystemDialogOpen(), 1);
    QPointer<MySystemDialog> sheet = m_window->SystemDialog();
    ASSERT_TRUE(sheet);
    auto &page = static_cast<CPeripheralPage &>(*sheet->Page(SetupPage::Peripheral));
    ASSERT_TRUE(sheet->SetActivePage(&page));
    page.ModelCombo(2)->setCurrentIndex(10); // PTZ(P-D), code 25

    ASSERT_EQ(m_sim.Control("fault /SetSysCfg.cgi " + Hold()), "OK");
    QTest::mouseClick(sheet->Button(8001), Qt::LeftButton);
    ASSERT_TRUE(sheet->ExchangeBusy());
    // A second press while the exchange runs is not taken.
    sheet->OnClickApply();
    const HoldSamples s = SampleWhile([&] { return sheet->ExchangeBusy(); }, sheet, *m_window, m_frames,
                                      [&] { return LetTheDeviceAnswer(); });
    ASSERT_EQ(m_sim.Control("clear /SetSysCfg.cgi"), "OK");
    ExpectTheUiLived(s);

    // What APPLY did stays as it was: PERI written once, no message, the window ended.
    ASSERT_TRUE(WaitForSheetExchange(*sheet));
    const std::vector<std::string> targets = Targets();
    EXPECT_EQ(std::count(targets.begin(), targets.end(), "/SetSysCfg.cgi?Option=PERI&Cookie=" + g_szSessionID.Get()),
              1);
    EXPECT_EQ(m_sim.Control("get PERI").substr(6, 2), "19"); // code 25 for device 2
    EXPECT_TRUE(m_notifier.Shown().empty());
    EXPECT_EQ(m_window->SystemDialogOpen(), 0);
    EXPECT_FALSE(sheet->isVisible());
}

TEST_F(SheetExchangeHold, RebootEndsOnceSentWhileTheDeviceHoldsItAndCloseWhileItRuns)
{
    ASSERT_TRUE(Connect());
    ScopedTimeScale fullTimes(1.0);
    QPointer<MySystemDialog> sheet = OpenSheet();
    ASSERT_TRUE(sheet);
    // The device reads the REBOOT request and holds it, unanswered and not
    // acted on, until the test lets it go. The channel reads no reply of a
    // reboot: the exchange ends once the request is sent, with the device
    // still holding it, so there is no wait of the exchange for the loop to
    // turn through; the device shows that the one request came. Until the
    // exchange has ended the sheet takes no command: its end reaches the UI
    // thread only through the event loop, which has not turned since the press.
    ASSERT_EQ(m_sim.Control("fault /Reboot.cgi " + Hold()), "OK");
    const int rebootsBefore = std::stoi(m_sim.Control("reboots"));
    QTest::mouseClick(sheet->Button(8002), Qt::LeftButton);
    ASSERT_TRUE(sheet->ExchangeBusy());
    EXPECT_FALSE(CommandsTaken(*sheet)) << "the sheet takes commands while the REBOOT exchange runs";
    sheet->OnClickReboot(); // a second press while the exchange runs is not taken
    ASSERT_TRUE(WaitForSheetExchange(*sheet));
    EXPECT_TRUE(m_notifier.Shown().empty()); // sent: the channel reads no reply of a reboot
    EXPECT_EQ(m_window->SystemDialogOpen(), 1);
    EXPECT_TRUE(CommandsTaken(*sheet)) << "the sheet takes no command after the REBOOT exchange";

    // The device has the request and holds it (its thread may still be on
    // its way from the read to the hold): the release lets exactly that one go.
    std::string released;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            released = m_sim.Control("release");
            return released != "OK 0";
        },
        kUntestedWaitMs))
        << "the device never held a REBOOT request";
    EXPECT_EQ(released, "OK 1");
    const std::vector<std::string> targets = Targets();
    EXPECT_EQ(std::count(targets.begin(), targets.end(), "/Reboot.cgi?Cookie=" + g_szSessionID.Get()), 1);
    // Let go, the device acts on it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return std::stoi(m_sim.Control("reboots")) == rebootsBefore + 1; },
                                kUntestedWaitMs));
    ASSERT_EQ(m_sim.Control("clear /Reboot.cgi"), "OK");
    EXPECT_TRUE(m_notifier.Shown().empty());

    // APPLY held by the device, then the setup command closes the sheet: the
    // exchange stops at its wait, the worker is joined and nothing is shown.
    auto &page = static_cast<CPeripheralPage &>(*sheet->Page(SetupPage::Peripheral));
    ASSERT_TRUE(sheet->SetActivePage(&page));
    page.ModelCombo(2)->setCurrentIndex(10);
    ASSERT_EQ(m_sim.Control("fault /SetSysCfg.cgi action=silent"), "OK");
    QTest::mouseClick(sheet->Button(8001), Qt::LeftButton);
    ASSERT_TRUE(sheet->ExchangeBusy());
    QTest::qWait(300);
    ExpectTheCloseStopsTheExchange(sheet);
}

namespace {

// A recorder whose Date page reads the device's clock when first shown.
class SheetPageReadHold : public SheetExchangeHold {
protected:
    std::vector<std::string> Device() const override { return {"--model", "K9P2", "--firmware", "1060"}; }
};

} // namespace

TEST_F(SheetPageReadHold, DatePageReadOfASilentDeviceAndCloseWhileItRuns)
{
    ASSERT_TRUE(Connect());
    ScopedTimeScale fullTimes(1.0);
    QPointer<MySystemDialog> sheet = OpenSheet();
    ASSERT_TRUE(sheet);

    // The device takes the read and never answers: the page is there at once,
    // disabled, and the window lives while the read waits.
    ASSERT_EQ(m_sim.Control("fault /GetDvrDate.cgi action=silent"), "OK");
    SetupSheetPage *page = sheet->Page(SetupPage::Date);
    ASSERT_TRUE(sheet->SetActivePage(page));
    ASSERT_TRUE(sheet->ExchangeBusy());
    auto *date = page->Window()->findChild<QWidget *>(QStringLiteral("Date"));
    ASSERT_NE(date, nullptr);
    // Nothing to let go: the device stays silent, the read waits on.
    const HoldSamples s =
        SampleWhile([&] { return sheet->ExchangeBusy(); }, sheet, *m_window, m_frames, [] { return true; });
    EXPECT_TRUE(sheet->ExchangeBusy()) << "the read did not wait for the device";
    ExpectTheUiLived(s);
    EXPECT_FALSE(date->isEnabled());

    ExpectTheCloseStopsTheExchange(sheet);
}
