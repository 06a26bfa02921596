// The Alarm List page over alarm event files in a folder of the test's own:
// no file, a wrong magic, a file shorter than its header, rows and missing
// recordings, deleting (the selection that follows, the file pruned through
// the rewrite), Clear All beside a recorder append, and Play / double-click
// starting a stand-in player that writes down its arguments; a screenshot.

#include "platform/bytes.h"
#include "recording/alarm_list.h"
#include "setup/pages/alarm_list_page.h"
#include "setup/system_dialog.h"
#include "support/no_exchange.h"
#include "support/qt_app.h"
#include "support/recording_notifier.h"
#include "support/sheet_parts.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

#include <QCoreApplication>
#include <QDir>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace vexlo;
using namespace vexlo::test;

namespace {

AlarmDBItem_Struct Item(const std::string &path, const char *ip, uint16_t day, uint32_t frames)
{
    AlarmDBItem_Struct item;
    // The copy stops one byte short of the field, so a path of any length keeps a terminating zero
    // within szRecordFile.
    std::memcpy(item.szRecordFile, path.data(), std::min(path.size(), sizeof item.szRecordFile - 1));
    std::memcpy(item.szSourceIP, ip, std::strlen(ip));
    // The fields run year, month, day of week, day, hour, minute, second, then a last zero. For
    // example, day 1 is shown in the Date column as "2026.03.01 14:05:09".
    item.stAlarmTime = {2026, 3, 0, day, 14, 5, 9, 0};
    item.dwFrameCount = frames;
    return item;
}

class AlarmDataPageTest : public ::testing::Test {
protected:
    void SetUp() override { m_parts.m_Settings.m_strProgramFolder = m_dir.Path() + "/"; }

    std::string DbPath() const { return m_dir / "AlarmData.dat"; }
    // A recording file in the folder (made unless `missing`).
    std::string Recording(const std::string &name, bool missing = false)
    {
        const std::string path = m_dir / name;
        if (!missing)
            std::ofstream(path) << "frames";
        return path;
    }
    // The header count is always items.size(), so only `magic` can make the image one the page
    // should refuse. Tests pass a foreign magic such as 0x1234 for that case.
    void WriteDb(const std::vector<AlarmDBItem_Struct> &items, uint16_t magic = kAlarmDBMagic)
    {
        std::string bytes(kAlarmDBHeaderSize, '\0');
        PutLe16(reinterpret_cast<uint8_t *>(bytes.data()), magic);
        PutLe16(reinterpret_cast<uint8_t *>(bytes.data()) + 2, static_cast<uint16_t>(items.size()));
        for (const AlarmDBItem_Struct &item : items) {
            uint8_t packed[kAlarmDBItemSize];
            item.Pack(packed);
            bytes.append(reinterpret_cast<const char *>(packed), sizeof packed);
        }
        // Binary mode writes the packed bytes unchanged, including the zero padding inside each
        // record.
        std::ofstream(DbPath(), std::ios::binary) << bytes;
    }
    // The recording paths the file holds, in order.
    std::vector<std::string> DbPaths()
    {
        const std::string bytes = ReadFileBytes(DbPath());
        EXPECT_GE(bytes.size(), kAlarmDBHeaderSize);
        const auto *p = reinterpret_cast<const uint8_t *>(bytes.data());
        EXPECT_EQ(GetLe16(p), kAlarmDBMagic);
        const uint16_t count = GetLe16(p + 2);
        // The exact size check catches a rewrite that leaves stale records behind its new count.
        // For example, a count of 4 must mean a file of the header plus exactly four records.
        EXPECT_EQ(bytes.size(), kAlarmDBHeaderSize + count * kAlarmDBItemSize);
        std::vector<std::string> paths;
        for (size_t i = 0; i < count; ++i)
            paths.push_back(AlarmListRecordPath(AlarmDBItem_Struct::Unpack(p + 4 + i * kAlarmDBItemSize)));
        return paths;
    }

    // The alarm list is handed to the page before the page is activated, so activation reads this
    // test's folder.
    AlarmDataPage &Open()
    {
        // Every test opens the sheet as model K3T1.
        m_sheet = m_parts.Open("K3T1", m_Notifier, m_Exchange);
        auto &page = static_cast<AlarmDataPage &>(*m_sheet->Page(SetupPage::AlarmList));
        page.SetAlarmList(m_list);
        EXPECT_TRUE(m_sheet->SetActivePage(&page));
        return page;
    }
    QPushButton *Button(AlarmDataPage &page, const char *name)
    {
        return page.Window()->findChild<QPushButton *>(QString::fromUtf8(name));
    }
    QString PathText(AlarmDataPage &page)
    {
        return page.Window()->findChild<QPlainTextEdit *>(QStringLiteral("AlarmFilePath"))->toPlainText();
    }
    std::vector<std::string> Column(AlarmDataPage &page, int column)
    {
        std::vector<std::string> texts;
        for (int r = 0; r < page.List()->rowCount(); ++r)
            texts.push_back(page.List()->item(r, column)->text().toStdString());
        return texts;
    }
    int Selected(AlarmDataPage &page)
    {
        const auto items = page.List()->selectedItems();
        // -1 stands for "nothing selected", which Delete treats as a user error.
        return items.isEmpty() ? -1 : items.front()->row();
    }
    void Select(AlarmDataPage &page, int row)
    {
        // selectRow does not run the page's click handler, so the handler is called by hand. That
        // handler is what updates the path box.
        page.List()->selectRow(row);
        page.OnAlarmListClick();
    }
    // Writes a stand-in player into the program folder that writes its arguments, one a line.
    std::string StandInPlayer()
    {
        const std::string log = m_dir / "player-args.txt";
        const std::string player = m_dir / "VideoPlayer";
        // The script writes the argument list to a .tmp file and then renames it. PlayerArgs waits
        // only for the final name, so it never reads a half-written list.
        std::ofstream(player) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << log << ".tmp'\nmv '"
                              << log << ".tmp' '" << log << "'\n";
        // owner_all includes execute permission, without which the page could not start the
        // script.
        std::filesystem::permissions(player, std::filesystem::perms::owner_all);
        return log;
    }
    // The stand-in's arguments once it has written them (bounded wait).
    std::string PlayerArgs(const std::string &log)
    {
        test::WaitUntil([&] { return std::filesystem::exists(log); });
        // The wait is bounded. If the player never ran, an empty string is returned so the
        // comparison fails instead of the read throwing.
        return std::filesystem::exists(log) ? ReadFileBytes(log) : std::string();
    }

    TempDir m_dir;
    SystemConfig m_list{m_dir.Path() + "/"};
    SheetParts m_parts;
    RecordingNotifier m_Notifier;
    NoExchange m_Exchange;
    std::unique_ptr<MySystemDialog> m_sheet;
};

TEST_F(AlarmDataPageTest, NoFileWrongMagicAndAShortFile)
{
    // With no file present, opening the page leaves a header-only file: the magic followed by a
    // zero count.
    AlarmDataPage &page = Open();
    EXPECT_EQ(page.List()->rowCount(), 0);
    EXPECT_EQ(ReadFileBytes(DbPath()), std::string("\x87\x99\x00\x00", 4));
    // Delete on an empty list reports that nothing could be deleted.
    QTest::mouseClick(Button(page, "Delete"), Qt::LeftButton);
    EXPECT_EQ(m_Notifier.Shown(), std::vector<std::string>{"No item could be deleted"});

    m_Notifier.Clear();
    WriteDb({Item(Recording("a.264"), "10.0.0.1", 1, 5)}, 0x1234);
    QTest::mouseClick(Button(page, "Refresh"), Qt::LeftButton);
    // A file with a foreign magic is removed on Refresh without any message.
    EXPECT_FALSE(std::filesystem::exists(DbPath()));
    EXPECT_EQ(page.List()->rowCount(), 0);
    EXPECT_TRUE(m_Notifier.Shown().empty());

    // Two bytes is shorter than the header, so the file cannot be read as an alarm database.
    std::ofstream(DbPath(), std::ios::binary) << std::string("\x87\x99", 2);
    QTest::mouseClick(Button(page, "Refresh"), Qt::LeftButton);
    EXPECT_FALSE(std::filesystem::exists(DbPath()));
    // The short file is removed as well, but this time the read failure is reported.
    EXPECT_EQ(m_Notifier.Shown(), std::vector<std::string>{"Read alarm database file is failed"});
}

TEST_F(AlarmDataPageTest, RowsMissingRecordingsAndAScreenshot)
{
    // The IP "<b>x</b>" checks that cells show text literally. The frame count 4294967295 checks
    // that the largest unsigned 32-bit value prints in full.
    WriteDb({Item(Recording("first.264"), "192.168.1.20", 1, 120), Item(Recording("gone.264", true), "cam", 2, 7),
             Item(Recording("third.264"), "<b>x</b>", 3, 4294967295u)});
    AlarmDataPage &page = Open();
    EXPECT_EQ(Column(page, 0), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(Column(page, 1), (std::vector<std::string>{"192.168.1.20", "cam", "<b>x</b>"}));
    EXPECT_EQ(Column(page, 2)[0], "2026.03.01 14:05:09");
    EXPECT_EQ(Column(page, 3)[2], "4294967295");
    // After loading, the first row is selected and its recording path is shown.
    EXPECT_EQ(Selected(page), 0);
    EXPECT_EQ(PathText(page), QString::fromStdString(m_dir / "first.264"));

    const std::string log = StandInPlayer();
    Select(page, 1);
    EXPECT_EQ(PathText(page), QString::fromStdString(m_dir / "gone.264") + QStringLiteral(" (File not found)"));
    QTest::mouseClick(Button(page, "Play"), Qt::LeftButton);
    page.OnAlarmListDblClk();
    // The 50 ms pause gives a wrongly started player time to leave its log, so the absence check
    // means something.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(std::filesystem::exists(log)); // nothing started for a missing recording

    // The screenshot goes to an artifacts folder beside the application's directory, and is
    // created if absent.
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../artifacts");
    QDir().mkpath(folder);
    EXPECT_TRUE(m_sheet->grab().toImage().save(folder + QStringLiteral("/setup_page_alarm_list.png")));
}

TEST_F(AlarmDataPageTest, DeleteMovesTheSelectionAndPrunesTheFile)
{
    std::vector<AlarmDBItem_Struct> five;
    for (int i = 0; i < 5; ++i)
        five.push_back(Item(Recording("r" + std::to_string(i) + ".264"), "ip", static_cast<uint16_t>(i + 1), 1));
    WriteDb(five);
    AlarmDataPage &page = Open();
    // Row 1 of five holds r1.264, so deleting it leaves r0, r2, r3 and r4, both on screen and in
    // the rewritten file.
    Select(page, 1);
    QTest::mouseClick(Button(page, "Delete"), Qt::LeftButton);
    EXPECT_EQ(Column(page, 0), (std::vector<std::string>{"1", "2", "3", "4"}));
    EXPECT_EQ(Selected(page), 1); // the former third
    EXPECT_EQ(PathText(page), QString::fromStdString(m_dir / "r2.264"));
    EXPECT_EQ(DbPaths(), (std::vector<std::string>{m_dir / "r0.264", m_dir / "r2.264", m_dir / "r3.264", m_dir / "r4.264"}));

    // A further Delete works on the file as saved.
    Select(page, 3);
    QTest::mouseClick(Button(page, "Delete"), Qt::LeftButton);
    EXPECT_EQ(Selected(page), 0); // the last row deleted
    EXPECT_EQ(DbPaths(), (std::vector<std::string>{m_dir / "r0.264", m_dir / "r2.264", m_dir / "r3.264"}));

    // Three rows, the second deleted: s = 1 is not below r - 1 = 1.
    Select(page, 1);
    QTest::mouseClick(Button(page, "Delete"), Qt::LeftButton);
    EXPECT_EQ(Selected(page), 0);
    EXPECT_EQ(DbPaths(), (std::vector<std::string>{m_dir / "r0.264", m_dir / "r3.264"}));

    // With nothing selected, Delete only shows its message; the file keeps both of its records.
    page.List()->clearSelection();
    QTest::mouseClick(Button(page, "Delete"), Qt::LeftButton);
    EXPECT_EQ(m_Notifier.Shown(), std::vector<std::string>{"You should select a account before press delete button"});
    EXPECT_EQ(DbPaths().size(), 2u);
}

TEST_F(AlarmDataPageTest, ClearAllKeepsWhatTheRecorderAppendedAfterTheLoad)
{
    WriteDb({Item(Recording("a.264"), "ip", 1, 1), Item(Recording("b.264"), "ip", 2, 1)});
    AlarmDataPage &page = Open();
    // This event is appended after the page loaded its table, so it is not among the rows that
    // Clear All deletes.
    m_list.AlarmDB_BeginRecord(Recording("new.264"));
    ASSERT_EQ(m_list.AlarmDB_AppendRecord(9, "10.1.1.1"), 1);
    QTest::mouseClick(Button(page, "ClearAll"), Qt::LeftButton);
    // Only the recorder's later event survives the rewrite.
    EXPECT_EQ(DbPaths(), std::vector<std::string>{m_dir / "new.264"});
    EXPECT_EQ(PathText(page), QString());
    // The list is reloaded and shows just that event, while the path box stays empty.
    EXPECT_EQ(Column(page, 1), std::vector<std::string>{"10.1.1.1"});
}

TEST_F(AlarmDataPageTest, PlayStartsThePlayerWithThePathAsItsOneArgument)
{
    // The blanks in the name check that the path reaches the player as a single argument, not
    // split at the spaces.
    const std::string withBlanks = Recording("alarm record 1.264");
    WriteDb({Item(withBlanks, "ip", 1, 1), Item(Recording("b.264"), "ip", 2, 1)});
    AlarmDataPage &page = Open();
    std::string log = StandInPlayer();
    QTest::mouseClick(Button(page, "Play"), Qt::LeftButton);
    EXPECT_EQ(PlayerArgs(log), withBlanks + "\n");

    // The old log is removed so that PlayerArgs waits for this second run's output rather than
    // reading the first.
    std::filesystem::remove(log);
    page.List()->selectRow(1);
    page.OnAlarmListDblClk();
    EXPECT_EQ(PlayerArgs(log), m_dir / "b.264" + "\n");
    EXPECT_EQ(PathText(page), QString::fromStdString(m_dir / "b.264"));

    // With the player gone, Play reports that the player could not be run.
    std::filesystem::remove(m_dir / "VideoPlayer");
    QTest::mouseClick(Button(page, "Play"), Qt::LeftButton);
    EXPECT_EQ(m_Notifier.Shown(), std::vector<std::string>{"Execuate player is failed"});
}

} // namespace
