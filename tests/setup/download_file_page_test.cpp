// The Network Backup page in the sheet offscreen: the disk list from the disk
// map, Start's checks in order, the next free file made exclusively, the
// request handed to the download, the jump from the event list, the folder
// pick, the size edit, and a screenshot.
#include "setup/pages/download_file_page.h"
#include "setup/pages/event_page.h"
#include "setup/system_dialog.h"
#include "support/qt_app.h"
#include "support/recording_notifier.h"
#include "support/temp_dir.h"
#include "ui/dlg_get_path.h"

#include <QCoreApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QTest>
#include <QTimeEdit>

#include <gtest/gtest.h>

#include <cstring>

using namespace vexlo;
using namespace vexlo::test;

namespace {

// DiskExchange records every request buffer in m_Sent. When m_bAnswers is set, it replies with a
// zero-filled 33-byte map whose only non-zero byte can be the first, reports a length of 33 and
// returns 1. It copies at most reply.size() bytes, so a shorter reply buffer is not overrun.
class DiskExchange final : public CommandExchange {
public:
    // The tests expect this id as Cookie=S1D, both in the disk query and in the download query.
    std::string SessionId() const override { return "S1D"; }
    int Send(const CgiRequest &request, std::span<const uint8_t>, std::span<uint8_t> reply, size_t *length,
             std::stop_token) override
    {
        m_Sent.emplace_back(request.GetRequestBuffer());
        // With answers turned off, the request is still logged, but reply and length are left
        // untouched and 0 is returned.
        if (!m_bAnswers)
            return 0;
        std::array<uint8_t, 33> map{};
        map[0] = m_byMap0;
        std::memcpy(reply.data(), map.data(), std::min(reply.size(), map.size()));
        if (length)
            *length = map.size();
        return 1;
    }
    std::vector<std::string> m_Sent;
    // Two bits are set, so the first test expects two disks in the list. The second test sets 0
    // and expects the list to be disabled.
    uint8_t m_byMap0 = 0b0010'0001; // MASTER1, EXT-02
    bool m_bAnswers = true;
};

class ScriptedPicker final : public FolderPicker {
public:
    // The arguments are ignored. The answer is whatever the test stored, and it stays unset until
    // a test assigns it.
    std::optional<std::string> PickFolder(QWidget *, const std::string &) override { return m_answer; }
    std::optional<std::string> m_answer;
};

class DownloadFilePageTest : public ::testing::Test {
protected:
    // The context and sheet refer to fixture members declared above them, so they are destroyed
    // before those members. The picker, endpoint and dialog runner are replaced before the page is
    // shown, so no real folder dialog or download runs. The download runner only records the
    // request and returns 0.
    DownloadFilePage &Open()
    {
        DeviceSession session;
        session.productId = "K9P2";
        session.firmware = "1050";
        m_Context = std::make_unique<PageContext>(PageContext{session, m_Sections, m_SectionsLock, m_Settings,
                                                              m_byTurboStep, m_Notifier, m_Exchange, 1.0f});
        m_Sheet = std::make_unique<MySystemDialog>(QStringLiteral("System setting"), nullptr, 0, *m_Context, m_Open);
        m_Sheet->TakeLocalSettings();
        m_Sheet->CreateModeless(nullptr);
        DownloadFilePage &page = m_Sheet->NetworkBackupPage();
        page.m_pFolderPicker = &m_Picker;
        page.m_Endpoint = [] { return BackupEndpoint{"127.0.0.1", 8080, "10.0.0.2"}; };
        page.m_RunDialog = [this](const BackupDownloadRequest &r) {
            m_Requests.push_back(r);
            return 0;
        };
        // Showing the page is what sends the disk query that the first test checks in
        // m_Sent.front().
        EXPECT_TRUE(Show(&page));
        return page;
    }

    bool Show(PropertyPage *page)
    {
        PropertySheet &sheet = *m_Sheet;
        // The page pointer is mapped to its index, and SetActivePage's result is passed back, so
        // callers can assert that the switch happened.
        return sheet.SetActivePage(sheet.GetPageIndex(page));
    }

    TempDir m_Dir;
    RecordingNotifier m_Notifier;
    // A stored web port the Network page (the start page) lets go of.
    SysCfgCopies m_Sections = [] {
        SysCfgCopies s;
        s.m_SysCfgIP[16] = 80;
        return s;
    }();
    std::mutex m_SectionsLock;
    CSettingINI m_Settings;
    uint8_t m_byTurboStep = 5;
    DiskExchange m_Exchange;
    ScriptedPicker m_Picker;
    std::atomic<int32_t> m_Open{0};
    std::unique_ptr<PageContext> m_Context;
    std::unique_ptr<MySystemDialog> m_Sheet;
    std::vector<BackupDownloadRequest> m_Requests;
};

TEST_F(DownloadFilePageTest, DisksStartChecksAndTheRequest)
{
    // The trailing slash is deliberate; the test later checks that the stored folder comes back
    // without it.
    m_Settings.m_strNetworkFileDir = m_Dir.Path() + "/";
    // CH03_0001 to CH03_0004 exist, so the first free name for channel 3 is CH03_0005.
    for (int n = 1; n <= 4; ++n)
        WriteFileBytes(m_Dir.Path() + "/CH03_000" + std::to_string(n) + ".dvr", "old");
    DownloadFilePage &page = Open();
    EXPECT_EQ(m_Exchange.m_Sent.front(), "/GetDvrHDD.cgi?Cookie=S1D");
    ASSERT_EQ(page.DiskList()->count(), 2);
    EXPECT_EQ(page.DiskList()->itemText(1), QStringLiteral("EXT-02"));

    // Channel 3: the next free name; the folder's trailing "/" was dropped.
    page.ChannelEdit()->setText(QStringLiteral("3"));
    page.OnChangeChannel();
    EXPECT_EQ(page.TargetEdit()->text().toStdString(), m_Dir.Path() + "/CH03_0005.dvr");

    // The size edit keeps digits and caps at 500.
    page.OnChangeBackupSize(QStringLiteral("7a9"));
    EXPECT_EQ(page.SizeEdit()->text(), QStringLiteral("79"));
    page.OnChangeBackupSize(QStringLiteral("900"));
    EXPECT_EQ(page.SizeEdit()->text(), QStringLiteral("500"));

    // Each case expects exactly one message. Size 0 fails the size check, while channels 0 and 17
    // both fail with the record-data message. Channel 3 passes in the good start below.
    struct Case {
        const char *size, *channel;
        std::string shown;
    } refusals[] = {{"0", "3", "The size of backup file is wrong"},
                    {"10", "0", "DVR doesn't contain the record data."},
                    {"10", "17", "DVR doesn't contain the record data."}};
    for (const auto &c : refusals) {
        // The notifier is cleared so each case's messages are compared on their own.
        m_Notifier.Clear();
        page.SizeEdit()->setText(QString::fromLatin1(c.size));
        page.ChannelEdit()->setText(QString::fromLatin1(c.channel));
        page.OnButtonStart();
        EXPECT_EQ(m_Notifier.Shown(), std::vector<std::string>{c.shown}) << c.size << " " << c.channel;
    }
    // None of the refused starts reached the download runner.
    EXPECT_TRUE(m_Requests.empty());

    // A good start on EXT-02: disk number 5, channel index 2; CH03_0005 made.
    page.SizeEdit()->setText(QStringLiteral("10"));
    page.ChannelEdit()->setText(QStringLiteral("3"));
    page.DiskList()->setCurrentIndex(1);
    page.DateEdit()->setDate(QDate(2026, 3, 4));
    page.TimeEdit()->setTime(QTime(5, 6, 7));
    // CH03_0005 appears after the name was chosen: it is kept, CH03_0006 is made.
    WriteFileBytes(m_Dir.Path() + "/CH03_0005.dvr", "someone else's");
    page.OnButtonStart();
    ASSERT_EQ(m_Requests.size(), 1u);
    const BackupDownloadRequest &r = m_Requests.back();
    // Worked example of the query: the date and time edits give 2026-03-04 05:06:07, disk index 1
    // gives Num=5, channel 3 gives CH=2, and the size edit gives Size=10, in that order after the
    // cookie.
    EXPECT_EQ(NetworkBkQueryText(r.query),
              "Cookie=S1D&Year=2026&Month=3&Day=4&Hour=5&Minute=6&Second=7&Num=5&CH=2&Size=10");
    EXPECT_EQ(r.target.filename(), "CH03_0006.dvr");
    EXPECT_EQ(r.deviceAddress, "127.0.0.1");
    EXPECT_EQ(r.webPort, 8080);
    EXPECT_EQ(ReadFileBytes(m_Dir.Path() + "/CH03_0005.dvr"), "someone else's");
    // Start writes the folder back to the settings without the trailing slash.
    EXPECT_EQ(m_Settings.m_strNetworkFileDir, m_Dir.Path());
    // After the download the next name is offered.
    EXPECT_EQ(page.TargetEdit()->text().toStdString(), m_Dir.Path() + "/CH03_0007.dvr");
}

TEST_F(DownloadFilePageTest, NoFolderNoDisksAndTheFolderPick)
{
    m_Settings.m_strNetworkFileDir.clear();
    m_Exchange.m_byMap0 = 0;
    DownloadFilePage &page = Open();
    // With no folder set, the target edit shows this prompt instead of a file name.
    EXPECT_EQ(page.TargetEdit()->text(), QStringLiteral("Please set file path at first time!"));
    EXPECT_FALSE(page.DiskList()->isEnabled());
    page.SizeEdit()->setText(QStringLiteral("5"));
    // With a valid size but no folder, Start refuses on the path.
    page.OnButtonStart();
    EXPECT_EQ(m_Notifier.Shown(), std::vector<std::string>{"Download file path is invalid."});
    // The picker answers with a trailing slash. The page stores the folder without it and sets
    // m_bFolderChanged to 1.
    m_Picker.m_answer = m_Dir.Path() + "/";
    page.OnFilePath();
    EXPECT_EQ(page.m_strFolder, m_Dir.Path());
    EXPECT_EQ(page.m_bFolderChanged, 1);
    m_Notifier.Clear();
    // With a folder but an empty disk map, Start still refuses with the record-data message, and
    // no request is made.
    page.OnButtonStart();
    EXPECT_EQ(m_Notifier.Shown(), std::vector<std::string>{"DVR doesn't contain the record data."});
    EXPECT_TRUE(m_Requests.empty());
}

TEST_F(DownloadFilePageTest, JumpFromTheEventListAndScreenshot)
{
    m_Settings.m_strNetworkFileDir = m_Dir.Path();
    DownloadFilePage &page = Open();
    // Away and back with a picked motion event on channel 3 of the second disk.
    Show(&m_Sheet->SearchListPage());
    // Per the checks below, JumpOf's second argument becomes the disk list index, and the year 26
    // shows as 2026.
    page.SetJump(JumpOf(RecordEvent{18, 26, 3, 4, 5, 6, 7}, 1));
    ASSERT_TRUE(Show(&page));
    EXPECT_EQ(page.ChannelEdit()->text(), QStringLiteral("3"));
    EXPECT_EQ(page.DiskList()->currentIndex(), 1);
    EXPECT_EQ(page.DateEdit()->date(), QDate(2026, 3, 4));
    EXPECT_EQ(page.TimeEdit()->time(), QTime(5, 6, 7));
    // The folder is empty, so the target is recomputed for channel 3 as the first name, 0001.
    EXPECT_EQ(page.TargetEdit()->text().toStdString(), m_Dir.Path() + "/CH03_0001.dvr");
    // A system event (channel 0) keeps the channel; the jump is taken once.
    Show(&m_Sheet->SearchListPage());
    // The year 25 shows as 2025. The disk index follows the new jump (0), while the channel edit
    // keeps 3.
    page.SetJump(JumpOf(RecordEvent{240, 25, 12, 31, 23, 59, 58}, 0));
    ASSERT_TRUE(Show(&page));
    EXPECT_EQ(page.ChannelEdit()->text(), QStringLiteral("3"));
    EXPECT_EQ(page.DiskList()->currentIndex(), 0);
    EXPECT_EQ(page.DateEdit()->date(), QDate(2025, 12, 31));

    // Pending events are processed before the grab so the sheet has been laid out and painted.
    QCoreApplication::processEvents();
    // The screenshot goes into an artifacts folder beside the application's directory, created
    // first if it is absent.
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../artifacts");
    QDir().mkpath(folder);
    EXPECT_TRUE(m_Sheet->grab().toImage().save(folder + QStringLiteral("/network_backup_page.png")));
}

} // namespace
