#include "recording/system_config.h"

#include "file_limit.h"
#include "qzr_reader.h"
#include "recording/alarm_list.h"
#include "support/file_lease.h"
#include "support/temp_dir.h"
#include "support/time_scale.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>

using namespace vexlo;
using vexlo::test::ReadFileBytes;
using vexlo::test::ReadU16;
using vexlo::test::ReadU32;
using vexlo::test::TempDir;
using vexlo::test::WriteFileBytes;

namespace {

AlarmDBItem_Struct Item(const std::string &file, uint32_t frames = 1)
{
    AlarmDBItem_Struct item;
    std::strncpy(item.szRecordFile, file.c_str(), sizeof item.szRecordFile - 1);
    item.dwFrameCount = frames;
    return item;
}

// An AlarmData.dat image: magic, count, and the records.
std::string Db(uint16_t count, const std::vector<AlarmDBItem_Struct> &items, uint16_t magic = 0x9987)
{
    std::string bytes(4 + 316 * items.size(), '\0');
    auto *p = reinterpret_cast<uint8_t *>(bytes.data());
    PutLe16(p, magic);
    PutLe16(p + 2, count);
    for (size_t i = 0; i < items.size(); ++i)
        items[i].Pack(p + 4 + 316 * i);
    return bytes;
}

std::string RecordFileAt(const std::string &bytes, size_t i)
{
    return std::string(bytes.c_str() + 4 + 316 * i + 20);
}

class AlarmDB : public ::testing::Test {
protected:
    std::string Path() const { return m_dir / "AlarmData.dat"; }
    void Append(const std::string &file, uint32_t frames, const std::string &ip = "10.0.0.9")
    {
        m_config.AlarmDB_BeginRecord(file);
        ASSERT_EQ(m_config.AlarmDB_AppendRecord(frames, ip), 1);
    }

    TempDir m_dir;
    SystemConfig m_config{m_dir.Path()};
};

} // namespace

TEST_F(AlarmDB, FirstEventCreatesTheFileWithEveryField)
{
    const std::string ip40 = "0123456789012345678901234567890123456789";
    SystemTime t;
    t.wYear = 2024, t.wMonth = 2, t.wDay = 29, t.wHour = 23, t.wMinute = 59, t.wSecond = 58;
    m_config.AlarmDB_BeginRecord("/rec/ALARM_MJPEG_240229T235958_ab.qzr");
    m_config.AlarmDB_SetAlarmTime(t);
    ASSERT_EQ(m_config.AlarmDB_AppendRecord(1234, ip40), 1);

    const std::string bytes = ReadFileBytes(Path());
    ASSERT_EQ(bytes.size(), 320u);
    EXPECT_EQ(bytes.substr(0, 4), std::string("\x87\x99\x01\x00", 4));
    EXPECT_EQ(ReadU16(bytes, 4), 0);                          // sequence: the count held before
    EXPECT_EQ(bytes[6], 0);                                   // reserved
    EXPECT_EQ(bytes[7], 0);                                   // flags
    const uint16_t time[8] = {2024, 2, 0, 29, 23, 59, 58, 0}; // day of week stays 0
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(ReadU16(bytes, 8 + 2 * static_cast<size_t>(i)), time[i]) << i;
    EXPECT_EQ(std::string(bytes.c_str() + 24), "/rec/ALARM_MJPEG_240229T235958_ab.qzr");
    EXPECT_EQ(bytes.substr(24 + 38, 260 - 38), std::string(260 - 38, '\0'));
    EXPECT_EQ(ReadU32(bytes, 284), 1234u);
    EXPECT_EQ(bytes.substr(288, 32), ip40.substr(0, 31) + std::string(1, '\0'));

    // The next event takes the count held in memory as its sequence.
    Append("/rec/second.qzr", 5);
    const std::string two = ReadFileBytes(Path());
    ASSERT_EQ(two.size(), 4u + 2 * 316);
    EXPECT_EQ(ReadU16(two, 2), 2);
    EXPECT_EQ(ReadU16(two, 4 + 316), 1);
    EXPECT_EQ(RecordFileAt(two, 1), "/rec/second.qzr");
}

TEST_F(AlarmDB, TheCapKeepsTheNewest1024)
{
    for (const uint16_t before : {1023, 1024}) {
        SCOPED_TRACE(before);
        std::vector<AlarmDBItem_Struct> items;
        for (int i = 0; i < before; ++i)
            items.push_back(Item(std::string("f").append(std::to_string(i))));
        WriteFileBytes(Path(), Db(before, items));
        Append("new", 9);
        const std::string bytes = ReadFileBytes(Path());
        ASSERT_EQ(bytes.size(), 4u + 316 * 1024);
        EXPECT_EQ(ReadU16(bytes, 2), 1024);
        EXPECT_EQ(RecordFileAt(bytes, 0), before == 1024 ? "f1" : "f0");
        EXPECT_EQ(RecordFileAt(bytes, 1022), before == 1024 ? "f1023" : "f1022");
        EXPECT_EQ(RecordFileAt(bytes, 1023), "new");
        EXPECT_EQ(ReadU32(bytes, 4 + 316 * 1023 + 280), 9u);
    }
}

TEST_F(AlarmDB, DamagedFilesAreLeftAlone)
{
    struct Case {
        const char *what;
        std::string bytes;
    } const cases[] = {
        {"wrong magic", Db(1, {Item("a")}, 0x1234)},
        {"shorter than the header", std::string("\x87\x99", 2)},
        {"empty", std::string()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        WriteFileBytes(Path(), c.bytes);
        m_config.AlarmDB_BeginRecord("lost");
        EXPECT_EQ(m_config.AlarmDB_AppendRecord(1, "ip"), 0);
        EXPECT_EQ(ReadFileBytes(Path()), c.bytes);
    }
}

TEST_F(AlarmDB, CountsBeyondTheFileAreBoundedByItsSize)
{
    // The header claims 10 records, the file holds 3: the new one becomes the 4th.
    WriteFileBytes(Path(), Db(10, {Item("a"), Item("b"), Item("c")}));
    Append("d", 1);
    std::string bytes = ReadFileBytes(Path());
    ASSERT_EQ(bytes.size(), 4u + 4 * 316);
    EXPECT_EQ(ReadU16(bytes, 2), 4);
    EXPECT_EQ(RecordFileAt(bytes, 3), "d");

    // A save reads no more records than the file holds either.
    WriteFileBytes(Path(), Db(50, {Item("a"), Item("b")}));
    m_config.m_bAlarmDBModified = true;
    ASSERT_EQ(m_config.AlarmDB_Save(), 1);
    bytes = ReadFileBytes(Path());
    EXPECT_EQ(bytes.size(), 4u + 2 * 316);
    EXPECT_EQ(ReadU16(bytes, 2), 2);
}

// The alarm list deletes events of its loaded table while the recorder appends
// more; the save keeps every event not naming a deleted file.
TEST_F(AlarmDB, SaveDropsDeletedFilesAndKeepsLaterEvents)
{
    const std::vector<AlarmDBItem_Struct> onDisk = {Item("A"), Item("B"), Item("A"), Item("C")};
    WriteFileBytes(Path(), Db(4, onDisk));
    {
        std::lock_guard lock(m_config.m_hAlarmDBSemaphore);
        m_config.m_AlarmDBHeader = {0x9987, 4};
    }
    m_config.AlarmDB_AllocateBuffer();
    ASSERT_EQ(m_config.m_lpAlarmDBItem_Struct.size(), 4u);
    for (size_t i = 0; i < onDisk.size(); ++i)
        m_config.m_lpAlarmDBItem_Struct[i] = onDisk[i];
    m_config.m_lpAlarmDBItem_Struct[0].byFlags = kAlarmDBDeleted;
    m_config.m_bAlarmDBModified = true;

    Append("N1", 1);
    Append("N2", 2);
    // The appends move the count in memory, never the loaded table's size.
    EXPECT_EQ(m_config.m_AlarmDBHeader.wCount, 6);
    EXPECT_EQ(m_config.m_lpAlarmDBItem_Struct.size(), 4u);

    ASSERT_EQ(m_config.AlarmDB_Save(), 1);
    const std::string bytes = ReadFileBytes(Path());
    ASSERT_EQ(bytes.size(), 4u + 4 * 316);
    EXPECT_EQ(ReadU16(bytes, 0), 0x9987);
    EXPECT_EQ(ReadU16(bytes, 2), 4);
    const char *expected[] = {"B", "C", "N1", "N2"};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(RecordFileAt(bytes, i), expected[i]);
    EXPECT_FALSE(m_config.m_bAlarmDBModified);
    EXPECT_TRUE(m_config.m_lpAlarmDBItem_Struct.empty());

    // Without changes a save leaves the file alone.
    WriteFileBytes(Path(), "not touched");
    EXPECT_EQ(m_config.AlarmDB_Save(), 1);
    EXPECT_EQ(ReadFileBytes(Path()), "not touched");
}

TEST_F(AlarmDB, SaveWithoutAFileWritesTheKeptTableRecords)
{
    {
        std::lock_guard lock(m_config.m_hAlarmDBSemaphore);
        m_config.m_AlarmDBHeader = {0x9987, 3};
    }
    m_config.AlarmDB_AllocateBuffer();
    m_config.m_lpAlarmDBItem_Struct[0] = Item("x");
    m_config.m_lpAlarmDBItem_Struct[1] = Item("y");
    m_config.m_lpAlarmDBItem_Struct[1].byFlags = kAlarmDBDeleted;
    m_config.m_lpAlarmDBItem_Struct[2] = Item("z");
    m_config.m_bAlarmDBModified = true;
    ASSERT_EQ(m_config.AlarmDB_Save(), 1);
    const std::string bytes = ReadFileBytes(Path());
    ASSERT_EQ(bytes.size(), 4u + 2 * 316);
    EXPECT_EQ(ReadU16(bytes, 2), 2);
    EXPECT_EQ(RecordFileAt(bytes, 0), "x");
    EXPECT_EQ(RecordFileAt(bytes, 1), "z");
}

// A crash after the temporary file was written but before the rename leaves the
// old file whole; a full disk makes the append fail and leaves it too.
TEST_F(AlarmDB, InterruptedWritesLeaveTheOldFile)
{
    std::vector<AlarmDBItem_Struct> items;
    for (int i = 0; i < 1024; ++i)
        items.push_back(Item(std::string("f").append(std::to_string(i))));
    const std::string full = Db(1024, items);
    WriteFileBytes(Path(), full);
    WriteFileBytes(Path() + ".tmp999-0", full.substr(0, 1000)); // what a crash left behind

    const int result = test::RunWithFileSizeLimit(100000, [&] {
        SystemConfig config(m_dir.Path());
        config.AlarmDB_BeginRecord("new");
        return config.AlarmDB_AppendRecord(1, "ip");
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(ReadFileBytes(Path()), full);

    // The stale temporary file does not disturb the next append.
    Append("new", 1);
    const std::string bytes = ReadFileBytes(Path());
    EXPECT_EQ(ReadU16(bytes, 2), 1024);
    EXPECT_EQ(RecordFileAt(bytes, 1023), "new");
}

// A user who keeps AlarmData.dat elsewhere leaves a link in the program folder:
// every event and every save reaches the kept file and the link stays.
TEST_F(AlarmDB, ALinkedFileIsWrittenThroughItsLink)
{
    TempDir store;
    const std::string kept = store / "AlarmData.dat";
    std::filesystem::create_symlink(kept, Path());
    Append("first", 1); // a dangling link: the kept file is created
    Append("second", 2);
    m_config.m_lpAlarmDBItem_Struct.assign({Item("first"), Item("second")});
    m_config.m_lpAlarmDBItem_Struct[0].byFlags = kAlarmDBDeleted;
    m_config.m_bAlarmDBModified = true;
    ASSERT_EQ(m_config.AlarmDB_Save(), 1);

    EXPECT_TRUE(std::filesystem::is_symlink(Path()));
    EXPECT_EQ(std::filesystem::read_symlink(Path()), kept);
    const std::string bytes = ReadFileBytes(kept);
    EXPECT_EQ(ReadU16(bytes, 2), 1);
    EXPECT_EQ(RecordFileAt(bytes, 0), "second");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(store.Path()), {}), 1); // no temporary left
}

// A link whose target is no alarm event file (another magic) leads to a file
// that is not ours: a save never writes into it. The link is replaced by a new
// file of the table's kept records, as where there is no file, and the target
// is left as it was.
TEST_F(AlarmDB, ASaveReplacesALinkToAnotherFileAndLeavesItsTarget)
{
    TempDir store;
    const std::string other = store / "notes.txt";
    const std::string otherBytes = "\x34\x12\x01\x02 someone else's file";
    WriteFileBytes(other, otherBytes);
    std::filesystem::create_symlink(other, Path());
    m_config.m_lpAlarmDBItem_Struct.assign({Item("x"), Item("y")});
    m_config.m_lpAlarmDBItem_Struct[1].byFlags = kAlarmDBDeleted;
    m_config.m_bAlarmDBModified = true;

    ASSERT_EQ(m_config.AlarmDB_Save(), 1);

    EXPECT_EQ(ReadFileBytes(other), otherBytes);
    EXPECT_FALSE(std::filesystem::is_symlink(Path()));
    const std::string bytes = ReadFileBytes(Path());
    ASSERT_EQ(bytes.size(), 4u + 316);
    EXPECT_EQ(ReadU16(bytes, 0), 0x9987);
    EXPECT_EQ(ReadU16(bytes, 2), 1);
    EXPECT_EQ(RecordFileAt(bytes, 0), "x");
}

// AlarmData.dat under another's write lease (a local file server's): each of
// its readers waits for the holder to let go, within a bound, as a blocking open
// did, instead of losing the event or the deletion.
TEST_F(AlarmDB, AFileUnderALeaseIsReadOnceItsHolderLetsGo)
{
    struct Case {
        const char *what;
        std::function<void(SystemConfig &)> before; // runs before the lease is taken
        std::function<bool(SystemConfig &)> run; // true when it did its work
        std::vector<std::string> after; // the recording files the file then names
    } const cases[] = {
        {"an alarm recording's event", [](SystemConfig &) {},
            [](SystemConfig &c) {
                c.AlarmDB_BeginRecord("r2");
                return c.AlarmDB_AppendRecord(1, "10.0.0.9") == 1;
            },
            {"r1", "r2"}},
        {"the alarm list", [](SystemConfig &) {},
            [](SystemConfig &c) {
                return LoadAlarmList(c) == AlarmListLoad::Loaded && c.m_lpAlarmDBItem_Struct.size() == 1;
            },
            {"r1"}},
        {"the alarm list's deletion",
            [](SystemConfig &c) {
                ASSERT_EQ(LoadAlarmList(c), AlarmListLoad::Loaded);
                c.m_lpAlarmDBItem_Struct.at(0).byFlags = kAlarmDBDeleted;
                c.m_bAlarmDBModified = true;
            },
            [](SystemConfig &c) { return c.AlarmDB_Save() == 1; }, {}},
    };
    const test::ScopedTiming bound(Timing::FileLeaseWait);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        WriteFileBytes(Path(), Db(1, {Item("r1")}));
        SystemConfig config(m_dir.Path());
        c.before(config);
        test::FileLease lease(Path(), 200);
        if (!lease.Held())
            GTEST_SKIP() << "no write lease can be taken here";
        const bool done = c.run(config);
        EXPECT_TRUE(done);
        if (done) {
            EXPECT_TRUE(lease.Asked()); // it was let go, not bypassed
        }
        lease.LetGo();
        const std::string bytes = ReadFileBytes(Path());
        std::vector<std::string> files;
        for (size_t i = 0; i < ReadU16(bytes, 2) && 4 + 316 * (i + 1) <= bytes.size(); ++i)
            files.push_back(RecordFileAt(bytes, i));
        EXPECT_EQ(files, c.after);
    }
}

TEST_F(AlarmDB, PackAndUnpackAreInverse)
{
    AlarmDBItem_Struct item = Item(std::string(300, 'p'), 77);
    item.wSequence = 513;
    item.byFlags = 3;
    item.stAlarmTime.wYear = 2031;
    item.stAlarmTime.wSecond = 7;
    std::strcpy(item.szSourceIP, "cam.local");
    uint8_t packed[316];
    item.Pack(packed);
    const AlarmDBItem_Struct back = AlarmDBItem_Struct::Unpack(packed);
    EXPECT_EQ(back.wSequence, 513);
    EXPECT_EQ(back.byFlags, 3);
    EXPECT_EQ(back.stAlarmTime, item.stAlarmTime);
    EXPECT_EQ(std::string(back.szRecordFile), std::string(259, 'p'));
    EXPECT_EQ(back.dwFrameCount, 77u);
    EXPECT_EQ(std::string(back.szSourceIP), "cam.local");
}
