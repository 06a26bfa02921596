// The Search List page in the sheet against the simulator: the disk list and
// the stored disk, the search on the worker, the Full List with its filters,
// the pick that shows the Network Backup page, the messages, screenshots.
#include "backup/record_list_dialog.h"
#include "net/sim_fixture.h"
#include "setup/pages/network_backup_page.h"
#include "setup/pages/search_list_page.h"
#include "setup/system_dialog.h"
#include "support/qt_app.h"
#include "support/recording_notifier.h"

#include "support/sheet_parts.h"
#include "support/time_scale.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

namespace vexlo::test {
namespace {

class EventPageTest : public SimFixture, protected SheetState {
protected:
    CEventPage &Open()
    {
        DeviceSession session;
        session.productId = "K9P2";
        session.firmware = "1050";
        m_Context = std::make_unique<PageContext>(ContextFor(session, m_Notifier, m_Exchange));
        m_Sheet = std::make_unique<MySystemDialog>(QStringLiteral("System setting"), nullptr, 0, *m_Context, m_Open);
        m_Sheet->TakeLocalSettings();
        m_Sheet->CreateModeless(nullptr);
        CEventPage &page = m_Sheet->SearchListPage();
        Show(&page);
        return page;
    }
    // The search runs on the worker: the page takes no command and keeps
    // painting until the result has been handled on the UI thread.
    static void Download(CEventPage &page)
    {
        page.OnDownloadList();
        EXPECT_TRUE(page.Searching());
        EXPECT_FALSE(page.Window()->isEnabled());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !page.Searching(); }, kUntestedWaitMs));
        EXPECT_TRUE(page.Window()->isEnabled());
    }
    bool Show(PropertyPage *page)
    {
        PropertySheet &sheet = *m_Sheet;
        return sheet.SetActivePage(sheet.GetPageIndex(page));
    }
    static QString Row(QTreeWidget *list, int row)
    {
        const QTreeWidgetItem *item = list->topLevelItem(row);
        return item->text(0) + QLatin1Char('|') + item->text(1) + QLatin1Char('|') + item->text(2) +
               QLatin1Char('|') + item->text(3);
    }

    RecordingNotifier m_Notifier;
    ChannelCommandExchange m_Exchange;
    std::unique_ptr<PageContext> m_Context;
    std::unique_ptr<MySystemDialog> m_Sheet;
};

TEST_F(EventPageTest, SearchFullListFiltersAndTheJump)
{
    ScopedTimeScale scale(0.1); // short pauses after a short last page
    ASSERT_EQ(m_sim.Control("picture disks 0,1,5"), "OK");
    ASSERT_EQ(m_sim.Control("search events=25 codes=18:48:240:32:2"), "OK");
    m_Settings.m_wSearchListHdd = 5;
    m_Settings.m_bySearchListType = 0;
    CEventPage &page = Open();
    ASSERT_EQ(page.DiskList()->count(), 3);
    EXPECT_EQ(page.DiskList()->itemText(2), QStringLiteral("EXT-02"));
    EXPECT_EQ(page.DiskList()->currentIndex(), 2); // the stored disk 5

    int rows = 0;
    QString first, title, filters;
    bool timerShownWithMotionOff = true, boxShowsFlag = false;
    page.m_RunList = [&](CRecordListDialog &dialog) -> std::optional<JumpRecord> {
        rows = dialog.List()->topLevelItemCount();
        first = Row(dialog.List(), 0);
        title = dialog.windowTitle();
        for (int i = 0; i < 4; ++i)
            filters += dialog.Filter(i)->text() + QLatin1Char(' ');
        dialog.Filter(3)->click(); // MOTION off: motion and timer rows go
        timerShownWithMotionOff = dialog.List()->topLevelItemCount() != 15;
        boxShowsFlag = !dialog.Filter(3)->isChecked();
        dialog.Filter(3)->click();
        boxShowsFlag = boxShowsFlag && dialog.Filter(3)->isChecked();
        QCoreApplication::processEvents();
        const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../artifacts");
        QDir().mkpath(folder);
        dialog.grab().toImage().save(folder + QStringLiteral("/full_record_list.png"));
        dialog.OnDownload(true); // nothing selected: 4050
        dialog.List()->setCurrentItem(dialog.List()->topLevelItem(0));
        dialog.OnDownload(true);
        return dialog.Picked();
    };
    page.MaxEdit()->setText(QStringLiteral("100"));
    Download(page);
    EXPECT_EQ(rows, 25);
    EXPECT_EQ(first, QStringLiteral(" 1|MOTION| 3|2026-03-04  12:00:00"));
    EXPECT_EQ(filters, QStringLiteral("MANUAL SYSTEM ALARM MOTION ")); // from the top
    EXPECT_TRUE(boxShowsFlag);
    EXPECT_EQ(title, QStringLiteral("Full Record List"));
    EXPECT_FALSE(timerShownWithMotionOff);
    EXPECT_EQ(m_Notifier.Shown(), std::vector<std::string>{"Please select an item"});
    const auto entries = m_sim.Log().Entries();
    EXPECT_EQ(entries.back().target, "/GetSearchList.cgi?STATE=PREV&HDD=5&TYPE=8");

    // The pick shows the Network Backup page with the event's channel and time.
    QCoreApplication::processEvents();
    DownloadFilePage &backup = m_Sheet->NetworkBackupPage();
    EXPECT_EQ(m_Sheet->ActivePage(), &backup);
    EXPECT_EQ(backup.m_iChannel, 3);
    EXPECT_EQ(backup.m_iHddIndex, 2);

    // The sheet stores the disk number, not its position.
    EXPECT_EQ(page.m_abyDiskOfCombo[2], 5);
}

TEST_F(EventPageTest, NoListDataFailureNoDiskAndTheMaxEdit)
{
    ScopedTimeScale scale(0.1); // short pauses after a short last page
    ASSERT_EQ(m_sim.Control("picture disks 0"), "OK");
    ASSERT_EQ(m_sim.Control("search events=0"), "OK");
    m_Settings.m_wSearchListHdd = 300; // outside the table: the first disk
    CEventPage &page = Open();
    EXPECT_EQ(page.DiskList()->currentIndex(), 0);
    QStringList texts;
    for (const QLabel *label : page.DiskList()->parentWidget()->findChildren<QLabel *>())
        texts << label->text();
    for (const QPushButton *button : page.DiskList()->parentWidget()->findChildren<QPushButton *>())
        texts << button->text();
    EXPECT_EQ(texts, (QStringList{QStringLiteral("HDD Number :"), QStringLiteral("List Type :"),
                                  QStringLiteral("Max List Number :"), QStringLiteral("Download HDD List")}));
    page.m_RunList = [](CRecordListDialog &) { return std::optional<JumpRecord>(); };
    Download(page);
    EXPECT_EQ(m_Notifier.Shown(), std::vector<std::string>{"NO LIST DATA"});

    m_Notifier.Clear();
    Fault("/GetSearchList.cgi", "status=500");
    Download(page);
    EXPECT_EQ(m_Notifier.Shown(), std::vector<std::string>{"Send command to device is failed !!"});

    page.OnChangeMaxListNumber(QStringLiteral("9x999"));
    EXPECT_EQ(page.MaxEdit()->text(), QStringLiteral("2048"));
    EXPECT_EQ(page.m_bMaxChanged, 1);

    QCoreApplication::processEvents();
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../artifacts");
    QDir().mkpath(folder);
    EXPECT_TRUE(m_Sheet->grab().toImage().save(folder + QStringLiteral("/search_list_page.png")));
}

} // namespace
} // namespace vexlo::test
