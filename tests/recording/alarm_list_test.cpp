// The alarm list's reading of the alarm event file: the selection after a
// deletion, the rows, and a load beside the recorder appending (under
// ThreadSanitizer too: the load holds the list's lock throughout).
#include "recording/alarm_list.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace vexlo;
using namespace vexlo::test;

namespace {

TEST(AlarmList, SelectionAfterDelete)
{
    struct Case {
        int s, r, selected;
    };
    const Case cases[] = {
        {1, 4, 1}, // five rows, the second deleted: the former third
        {1, 2, 0}, // three rows, the second deleted
        {2, 2, 0}, // the last of three
        {0, 0, 0}, // the only one
        {0, 3, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AlarmListSelectionAfterDelete(c.s, c.r), c.selected) << c.s << " " << c.r;
}

TEST(AlarmList, RowsSkipDeletedRecordsAndThePathTextMarksMissingOnes)
{
    std::vector<AlarmDBItem_Struct> table(3);
    std::strcpy(table[0].szRecordFile, "/rec/a b.qzr");
    std::strcpy(table[0].szSourceIP, "10.0.0.9");
    table[0].stAlarmTime = {2026, 12, 0, 5, 9, 8, 7, 0};
    table[0].dwFrameCount = 42;
    table[1].byFlags = kAlarmDBDeleted;
    table[2].byFlags = kAlarmDBFileMissing;
    std::strcpy(table[2].szRecordFile, "/rec/c.qzr");
    const std::vector<AlarmListRow> rows = AlarmListRows(table);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (AlarmListRow{"1", "10.0.0.9", "2026.12.05 09:08:07", "42"}));
    EXPECT_EQ(rows[1].no, "2");
    EXPECT_EQ(AlarmListRecordAt(table, 1), 2);
    EXPECT_EQ(AlarmListRecordAt(table, 2), -1);
    EXPECT_EQ(AlarmListPathText(table[0]), "/rec/a b.qzr");
    EXPECT_EQ(AlarmListPathText(table[2]), "/rec/c.qzr (File not found)");
}

TEST(AlarmList, AFifoOrAFolderIsNoRecording)
{
    TempDir dir;
    std::ofstream(dir / "r.qzr") << "x";
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    EXPECT_TRUE(RecordingFileExists(dir / "r.qzr"));
    EXPECT_FALSE(RecordingFileExists(dir / "fifo"));
    EXPECT_FALSE(RecordingFileExists(dir.Path()));
    EXPECT_FALSE(RecordingFileExists(dir / "none"));
    EXPECT_FALSE(RecordingFileExists(""));
}

TEST(AlarmList, ALoadBesideTheRecorderSeesWholeRecords)
{
    TempDir dir;
    SystemConfig list(dir.Path() + "/");
    std::jthread recorder([&] {
        for (int i = 0; i < 40; ++i) {
            list.AlarmDB_BeginRecord(dir / ("rec" + std::to_string(i)));
            list.AlarmDB_AppendRecord(static_cast<uint32_t>(i), "10.0.0.1");
        }
    });
    for (int i = 0; i < 40; ++i) {
        const AlarmListLoad load = LoadAlarmList(list);
        EXPECT_TRUE(load == AlarmListLoad::Loaded || load == AlarmListLoad::Created);
        std::lock_guard lock(list.m_hAlarmDBSemaphore);
        for (size_t k = 0; k < list.m_lpAlarmDBItem_Struct.size(); ++k) {
            const AlarmDBItem_Struct &item = list.m_lpAlarmDBItem_Struct[k];
            EXPECT_EQ(AlarmListRecordPath(item), dir / ("rec" + std::to_string(item.dwFrameCount)));
            EXPECT_EQ(item.byFlags, kAlarmDBFileMissing);
        }
    }
    recorder.join();
    EXPECT_EQ(LoadAlarmList(list), AlarmListLoad::Loaded);
    EXPECT_EQ(list.m_lpAlarmDBItem_Struct.size(), 40u);
}

// A damaged AlarmData.dat is deleted. A user who keeps the file elsewhere
// leaves a link in the program folder: then the link stays and the kept file
// becomes an empty event file, which reads as the deletion would (no records,
// the next event is the first).
// A damaged file is deleted. Where AlarmData.dat is a link (the user keeps the
// file elsewhere) and its target begins with the file's magic, the target is
// emptied through the link; a target without the magic is no file of ours: the
// link is replaced by a new empty file and the target is left as it is.
TEST(AlarmList, ADamagedFileIsDeletedAndALinkedOneEmptiedOnlyWhenItIsOurs)
{
    const struct {
        const char *what;
        std::string bytes;
        AlarmListLoad load;
        bool ours;
    } cases[] = {
        {"shorter than its header", std::string("\x87\x99", 2), AlarmListLoad::Unreadable, true},
        {"wrong magic", std::string("\x34\x12\x00\x00", 4), AlarmListLoad::WrongMagic, false},
        {"empty", std::string(), AlarmListLoad::Unreadable, false},
    };
    const std::string empty("\x87\x99\x00\x00", 4);
    for (const auto &c : cases) {
        for (const bool linked : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.what << (linked ? ", linked" : ", plain"));
            TempDir dir;
            std::filesystem::create_directory(dir / "app");
            std::filesystem::create_directory(dir / "store");
            const std::string path = dir / "app/AlarmData.dat";
            const std::string kept = dir / "store/AlarmData.dat";
            if (linked) {
                WriteFileBytes(kept, c.bytes);
                std::filesystem::create_symlink("../store/AlarmData.dat", path);
            } else {
                WriteFileBytes(path, c.bytes);
            }
            SystemConfig list(dir / "app/");

            EXPECT_EQ(LoadAlarmList(list), c.load);

            const bool linkStays = linked && c.ours;
            if (linked) {
                EXPECT_EQ(std::filesystem::is_symlink(path), linkStays);
                EXPECT_EQ(ReadFileBytes(path), empty);
                EXPECT_EQ(ReadFileBytes(kept), c.ours ? empty : c.bytes);
                EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "store"), {}), 1);
            } else {
                EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(path)));
            }
            list.AlarmDB_BeginRecord("r1");
            ASSERT_EQ(list.AlarmDB_AppendRecord(1, "10.0.0.1"), 1);
            EXPECT_EQ(LoadAlarmList(list), AlarmListLoad::Loaded);
            EXPECT_EQ(list.m_lpAlarmDBItem_Struct.size(), 1u);
            EXPECT_EQ(std::filesystem::is_symlink(path), linkStays);
            if (linked && !c.ours) {
                EXPECT_EQ(ReadFileBytes(kept), c.bytes);
            }
        }
    }
}

} // namespace
