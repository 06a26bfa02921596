// The General page's "Server Log" against the simulator: the fetch on its
// worker with the sheet's progress bar, the family's log window with its rows,
// filters and clear, an empty log, a cancel or a closing sheet in the middle
// of a page; screenshots of both windows.
#include "setup/server_log_dialog.h"
#include "setup/system_dialog.h"
#include "setup/pages/general_page.h"

#include "net/sim_fixture.h"
#include "setup_core/sheet_progress.h"
#include "support/artifact_screenshot.h"
#include "support/qt_app.h"
#include "support/recording_notifier.h"
#include "support/scripted_modal_runner.h"
#include "support/sheet_parts.h"
#include "support/time_scale.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

using namespace vexlo;
using namespace vexlo::test;

namespace {

// Runs the event loop until `done` (a bound, not a timing: the test fails if it is reached).
bool WaitFor(const std::function<bool()> &done, int boundMs = static_cast<int>(test::kUntestedWaitMs))
{
    // The bound is taken once, before the first check, so a condition that is already true returns
    // true without processing any events, and a condition that never comes true returns false once
    // the bound has passed.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        // Events are processed in slices of at most 5 ms, with a 1 ms sleep after each, so queued
        // signals from worker threads reach the UI thread between checks of `done`.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

QString Cell(QTableWidget *list, int row, int column)
{
    // item() returns null for a cell that was never filled, so an empty cell reads as an empty
    // string instead of failing the check.
    const QTableWidgetItem *item = list->item(row, column);
    return item ? item->text() : QString();
}

QString ArtifactFolder()
{
    // The folder sits beside the test binary's folder, and mkpath creates any missing parents, so
    // the screenshot saves do not depend on it existing already.
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../artifacts");
    QDir().mkpath(folder);
    return folder + QLatin1Char('/');
}

class ServerLogPage : public SimFixture {
protected:
    // The sheet opens on the General page with the scripted runner installed, so every dialog the
    // page runs through its modal runner goes to m_script.
    std::unique_ptr<MySystemDialog> Open(const std::string &product)
    {
        auto sheet = m_parts.Open(product, m_Notifier, m_Exchange);
        // This uses EXPECT because a helper that returns a value cannot use a fatal ASSERT.
        EXPECT_TRUE(sheet->SetActivePage(sheet->Page(SetupPage::General)));
        General(*sheet).SetModalRunner(m_runner);
        return sheet;
    }
    ToolBoxPropertyPage &General(MySystemDialog &sheet)
    {
        return static_cast<ToolBoxPropertyPage &>(*sheet.Page(SetupPage::General));
    }
    QPushButton *Button(MySystemDialog &sheet)
    {
        return General(sheet).Window()->findChild<QPushButton *>(QStringLiteral("ServerLog"));
    }
    std::string Log(const std::string &words) { return m_sim.GetDevice().ServerLog().Control("log " + words); }
    int PageRequests()
    {
        // With no words, the control line returns the simulator's figures, and this returns the
        // second field. For "0 2 1 1", find(' ') is 1, substr(2) is "2 1 1", and stoi stops at the
        // next space, giving 2.
        const std::string stats = Log("");
        return std::stoi(stats.substr(stats.find(' ') + 1));
    }

    SheetParts m_parts;
    RecordingNotifier m_Notifier{true};
    ChannelCommandExchange m_Exchange;
    // Each test sets this before its click; while it is empty, a dialog the runner gets is passed
    // by untouched.
    std::function<void(QDialog &)> m_script;
    // The lambda reads m_script when each dialog runs, not when the runner is built, so a test may
    // set the script after Open.
    ScriptedModalRunner m_runner{[this](QDialog &d) {
        if (m_script)
            m_script(d);
    }};
};

TEST_F(ServerLogPage, OtherFamiliesListFilterAndClearTheLog)
{
    ASSERT_EQ(Log("records=40 kinds=1:4:10:100:40000"), "OK");
    g_szSessionID.Set("S9");
    auto sheet = Open("K5L1");
    // -1 marks values the script never set, so a window that never opened fails the row counts.
    int rowsShown = -1, rowsFiltered = -1;
    QString firstFiltered, loginText, alarmText;
    bool hiddenBoxes = false;
    m_script = [&](QDialog &d) {
        // A dynamic_cast on a reference throws std::bad_cast if the page ran some other dialog
        // type, which fails the test inside the script.
        auto &dialog = dynamic_cast<ServerLogClearDialog &>(d);
        QTableWidget *list = dialog.List();
        rowsShown = list->rowCount();
        EXPECT_EQ(list->columnCount(), 3);
        EXPECT_EQ(Cell(list, 0, 1), QStringLiteral("POWER ON"));
        EXPECT_EQ(Cell(list, 0, 2), QString()); // power on: no time
        alarmText = Cell(list, 1, 1);            // record 1: number 1 -> input 1
        loginText = Cell(list, 2, 1);
        // isVisibleTo checks against the dialog itself, so the result does not depend on the
        // dialog being on screen.
        hiddenBoxes = !dialog.FilterBox(1446)->isVisibleTo(&dialog) && !dialog.FilterBox(1447)->isVisibleTo(&dialog);
        EXPECT_TRUE(dialog.grab().toImage().save(ArtifactFolder() + QStringLiteral("server_log_clear.png")));
        // Unchecking the POWER ON box refilters the list at once: 40 rows become 32, and row 0
        // becomes the first alarm record.
        QTest::mouseClick(dialog.FilterBox(1442), Qt::LeftButton); // POWER ON off
        rowsFiltered = list->rowCount();
        firstFiltered = Cell(list, 0, 0) + QLatin1Char('|') + Cell(list, 0, 1);
        // The clear runs in the background, so the script waits on ClearRunning rather than on the
        // click, and the notifier records the question it asks.
        QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("ClearServerLog")), Qt::LeftButton);
        EXPECT_TRUE(WaitFor([&] { return !dialog.ClearRunning(); }));
    };
    QTest::mouseClick(Button(*sheet), Qt::LeftButton);
    // While the fetch runs, the same button cancels it, so its caption changes on the click.
    EXPECT_EQ(Button(*sheet)->text(), QStringLiteral("Cancel"));
    // State 2 is the end the test waits for; by then the runner must have run the window exactly
    // once.
    ASSERT_TRUE(WaitFor([&] { return General(*sheet).m_byServerLogState == 2; }));
    EXPECT_EQ(m_runner.Runs(), 1);
    EXPECT_EQ(rowsShown, 40);
    EXPECT_EQ(alarmText, QStringLiteral("ALARM (1)"));
    EXPECT_EQ(loginText, QStringLiteral("REMOTE LOGIN ( user2 )"));
    EXPECT_TRUE(hiddenBoxes);
    EXPECT_EQ(rowsFiltered, 32);
    EXPECT_EQ(firstFiltered, QStringLiteral(" 1|ALARM (1)"));
    EXPECT_EQ(m_Notifier.Shown(), std::vector<std::string>{"Clear server log ?"});
    EXPECT_EQ(Log(""), "0 2 1 1"); // cleared on the device
    // The clear went out with the session id set through g_szSessionID as its Cookie.
    EXPECT_EQ(m_sim.Log().Entries().back().target, "/ClearLog.cgi?Cookie=S9");
    EXPECT_EQ(Button(*sheet)->text(), QStringLiteral("Server Log"));
    EXPECT_FALSE(sheet->ProgressBlock()->State().shown);
}

TEST_F(ServerLogPage, ARefusedClearKeepsTheWindowOpenWithoutAMessage)
{
    ASSERT_EQ(Log("records=3"), "OK");
    // The simulator answers the clear with status 500, so the clear fails on the device.
    Fault("/ClearLog.cgi", "status=500");
    auto sheet = Open("K3T1");
    bool stayedOpen = false;
    m_script = [&](QDialog &d) {
        auto &dialog = dynamic_cast<ServerLogClearDialog &>(d);
        QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("ClearServerLog")), Qt::LeftButton);
        EXPECT_TRUE(WaitFor([&] { return !dialog.ClearRunning(); }));
        // This is read while the script still holds the dialog, after the failed clear has ended.
        stayedOpen = dialog.isVisible();
    };
    QTest::mouseClick(Button(*sheet), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return m_runner.Runs() == 1; }));
    EXPECT_TRUE(stayedOpen);
    // Only the clear's question is shown; the refusal adds no message.
    EXPECT_EQ(m_Notifier.Shown().size(), 1u); // the question only
}

TEST_F(ServerLogPage, TheDvrFamilysWindowShowsTheChannel)
{
    ASSERT_EQ(Log("records=70 kinds=1:2:100:4000:8000"), "OK");
    auto sheet = Open("K9P2");
    // Setting MaxLogList to 50 before the click caps the fetch: 70 records give 50 rows, and the
    // page's m_dwLogCount is 50.
    General(*sheet).Window()->findChild<QLineEdit *>(QStringLiteral("MaxLogList"))->setText(QStringLiteral("50"));
    m_script = [&](QDialog &d) {
        auto &dialog = dynamic_cast<ServerLogDialog &>(d);
        QTableWidget *list = dialog.List();
        EXPECT_EQ(list->rowCount(), 50); // MAX LOG LIST
        EXPECT_EQ(list->columnCount(), 4);
        EXPECT_EQ(Cell(list, 0, 3), QStringLiteral("NO"));
        EXPECT_EQ(Cell(list, 1, 3), QStringLiteral("1"));
        EXPECT_EQ(Cell(list, 2, 1), QStringLiteral("REMOTE LOGIN ( user2 )"));
        EXPECT_EQ(Cell(list, 3, 1), QStringLiteral("DDNS UPDATE SUCCESS"));
        EXPECT_EQ(Cell(list, 8, 1), QStringLiteral("DDNS UPDATE FAIL"));
        EXPECT_EQ(Cell(list, 0, 2), QStringLiteral("26-01-01 00:00:00"));
        EXPECT_TRUE(dialog.grab().toImage().save(ArtifactFolder() + QStringLiteral("server_log_dvr.png")));
        QTest::mouseClick(dialog.FilterBox(1444), Qt::LeftButton); // REMOTE LOGIN off
        // Unchecking the REMOTE LOGIN box drops 10 of the 50 rows.
        EXPECT_EQ(list->rowCount(), 40);
    };
    QTest::mouseClick(Button(*sheet), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return General(*sheet).m_byServerLogState == 2; }));
    EXPECT_EQ(m_runner.Runs(), 1);
    EXPECT_EQ(General(*sheet).m_dwLogCount, 50u);
}

// Every visible filter box of both windows, clicked off and on again: after
// each click the box shows its flag and the list holds the rows its mask lets
// through (one record per event bit, and one of each bit that has no box).
TEST(ServerLogWindowFilters, EveryBoxShowsItsFlagAfterEveryClick)
{
    // Both window styles get the same records and the same click sequence.
    for (const ServerLogStyle style : {ServerLogStyle::Dvr, ServerLogStyle::Clear}) {
        std::vector<ServerLogRecord> records;
        // There are 23 records, one per bit from 0 to 22, so rowsOf(mask) counts the mask's set
        // bits in that range. For example, mask 0x5 gives 2 rows.
        for (int bit = 0; bit < 23; ++bit) {
            ServerLogRecord r;
            r.eventId = 1u << bit;
            records.push_back(r);
        }
        const auto rowsOf = [&](uint32_t mask) {
            int n = 0;
            for (const ServerLogRecord &r : records)
                n += (r.eventId & mask) != 0;
            return n;
        };
        ChannelCommandExchange exchange;
        RecordingNotifier notifier;
        std::unique_ptr<ServerLogWindow> dialog;
        if (style == ServerLogStyle::Dvr)
            dialog = std::make_unique<ServerLogDialog>(records, 1.0f);
        else
            dialog = std::make_unique<ServerLogClearDialog>(records, exchange, notifier, 1.0f);
        dialog->show();
        // This is the mask each window opens with; every visible box must start checked under it.
        const uint32_t opened = ServerLogInitialMask(style);
        for (const ServerLogFilterBox &box : ServerLogFilterBoxes(style)) {
            if (!box.visible)
                continue;
            SCOPED_TRACE(box.text);
            QCheckBox *check = dialog->FilterBox(box.id);
            ASSERT_TRUE(check->isChecked());
            // The click lands 6 px from the left edge at mid-height, on the box's indicator.
            QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(6, check->height() / 2));
            EXPECT_FALSE(check->isChecked());
            // The expected count clears box.bit from the opened mask, so a box that covers several
            // bits removes that many rows.
            EXPECT_EQ(dialog->List()->rowCount(), rowsOf(opened & ~box.bit));
            if (style == ServerLogStyle::Clear && box.id == 1442) {
                EXPECT_TRUE(SaveArtifactScreenshot(*dialog, "server_log_after_filter_click.png"));
            }
            QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(6, check->height() / 2));
            EXPECT_TRUE(check->isChecked());
            EXPECT_EQ(dialog->List()->rowCount(), rowsOf(opened));
        }
    }
}

TEST_F(ServerLogPage, AnEmptyLogOpensNoWindow)
{
    ASSERT_EQ(Log("records=0"), "OK");
    auto sheet = Open("K5L1");
    QTest::mouseClick(Button(*sheet), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return General(*sheet).m_byServerLogState == 2; }));
    // With no records, the runner never runs, the button's caption returns, and no message is
    // shown.
    EXPECT_EQ(m_runner.Runs(), 0);
    EXPECT_EQ(Button(*sheet)->text(), QStringLiteral("Server Log"));
    EXPECT_TRUE(m_Notifier.Shown().empty());
}

// Cancel, and the sheet closing, while the device holds the second page back:
// the worker is stopped and joined at once, the records of the first page stay,
// the bar is freed and no window opens.
TEST_F(ServerLogPage, ACancelOrACloseInTheMiddleOfAPageStopsAndJoins)
{
    // Each pass opens a fresh sheet, first ending with a cancel and then with a close.
    for (const bool close : {false, true}) {
        SCOPED_TRACE(close);
        // The simulator holds back a page, so the worker stays blocked in its request until
        // "release".
        ASSERT_EQ(Log("records=100 stall=2"), "OK");
        auto sheet = Open("K5L1");
        QTest::mouseClick(Button(*sheet), Qt::LeftButton);
        // Two page requests mean the first page has been answered and the second is being held.
        ASSERT_TRUE(WaitFor([&] { return PageRequests() == 2; }));
        if (close)
            sheet->close();
        else
            QTest::mouseClick(Button(*sheet), Qt::LeftButton);
        ToolBoxPropertyPage &page = General(*sheet);
        // These are checked straight after the cancel or close with no wait, so the stop and join
        // must finish inside that call.
        EXPECT_EQ(page.m_byServerLogState, 2);
        // 32 is the count of the first page's records, which stay after the stop.
        EXPECT_EQ(page.m_dwLogCount, 32u);
        EXPECT_EQ(page.LogRecords().size(), 32u);
        EXPECT_EQ(Button(*sheet)->text(), QStringLiteral("Server Log"));
        // Releasing the held page afterwards shows that the stopped worker neither frees the bar
        // late through a window nor opens one.
        Log("release");
        EXPECT_TRUE(WaitFor([&] { return !sheet->ProgressBlock()->State().shown; }));
        QCoreApplication::processEvents();
        EXPECT_EQ(m_runner.Runs(), 0);
        m_parts.m_Open = 0;
    }
}

} // namespace
