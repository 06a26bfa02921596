#include "core/address_book_file.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vexlo;

namespace {

uint32_t U32At(const std::string &b, size_t at)
{
    return static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8 | static_cast<uint8_t>(b[at + 2]) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}

TEST(IPRecordCodec, RecordLayoutIsByteExact)
{
    const std::string r = EncodeIPRecord({"admin", "10.0.0.7", "front door", 0x1F90});
    ASSERT_EQ(r.size(), 400u);
    EXPECT_EQ(U32At(r, 0), 0x12121212u);
    EXPECT_EQ(U32At(r, 132), 0x4C4C4C4Cu);
    EXPECT_EQ(U32At(r, 264), 0x8A8A8A8Au);
    EXPECT_EQ(r.substr(4, 6), std::string("admin\0", 6));
    EXPECT_EQ(r.substr(136, 9), std::string("10.0.0.7\0", 9));
    EXPECT_EQ(r.substr(268, 11), std::string("front door\0", 11));
    EXPECT_EQ(r.substr(396, 4), std::string("\x90\x1F\0\0", 4));
    // Every byte after a text's terminator is zero.
    EXPECT_EQ(r.substr(10, 122), std::string(122, '\0'));
    EXPECT_EQ(r.substr(279, 117), std::string(117, '\0'));
}

TEST(IPRecordCodec, TextsAreCutTo127BytesBothWays)
{
    const std::string longText(200, 'c');
    const std::string r = EncodeIPRecord({"u", "h", longText, 80});
    EXPECT_EQ(r.substr(268, 128), std::string(127, 'c') + '\0');
    // A field with no NUL inside it (written by something else) reads as 127 bytes.
    std::string noNul = r;
    std::fill(noNul.begin() + 4, noNul.begin() + 132, 'u');
    const IPRecordDecode d = DecodeIPRecords(noNul);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.entries[0].user, std::string(127, 'u'));
    EXPECT_EQ(d.entries[0].comment, std::string(127, 'c'));
    // A cut never splits a UTF-8 character: 63 two-byte letters and one more.
    std::string umlauts;
    for (int i = 0; i < 64; ++i)
        umlauts += "\xC3\xA4";
    EXPECT_EQ(DecodeIPRecords(EncodeIPRecord({umlauts, "h", "", 1})).entries[0].user.size(), 126u);
}

TEST(IPRecordCodec, WholeRecordsOnlyAndAnyBadMarkerRejectsTheFile)
{
    const std::vector<IPRecord> entries{{"a", "1.2.3.4", "x", 80}, {"b", "cam.local", "", 8080}};
    std::string bytes = EncodeIPRecords(entries) + std::string(200, 'z'); // 1000 bytes
    IPRecordDecode d = DecodeIPRecords(bytes);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.entries, entries);

    const struct {
        size_t offset;
        const char *name;
    } markers[] = {{0, "use"}, {132, "user"}, {264, "comment"}};
    for (const auto &m : markers) {
        SCOPED_TRACE(m.name);
        std::string bad = bytes;
        bad[400 + m.offset] ^= 1; // 0x4C4C4C4D and the like in record 2
        d = DecodeIPRecords(bad);
        EXPECT_FALSE(d.ok);
        EXPECT_EQ(d.badRecord, 1u);
        EXPECT_TRUE(d.entries.empty());
    }
}

class AddressBookFileTest : public ::testing::Test {
protected:
    test::TempDir m_dir;
    std::string m_path = AddressBookPath(m_dir.Path() + "/");
};

TEST_F(AddressBookFileTest, MissingFileIsCreatedEmptyAndPrivate)
{
    const AddressBookLoad load = LoadAddressBookFile(m_path);
    ASSERT_TRUE(load.Ok()) << load.reason;
    EXPECT_TRUE(load.entries.empty());
    struct stat st {};
    ASSERT_EQ(::stat(m_path.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(AddressBookFileTest, RoundTripDropsTheShortTailAndKeepsABadFileAsItIs)
{
    const std::vector<IPRecord> entries{{"a", "1.2.3.4", "x", 80}, {"b", "cam.local", "", 8080}};
    test::WriteFileBytes(m_path, EncodeIPRecords(entries) + std::string(200, 'z'));
    AddressBookLoad load = LoadAddressBookFile(m_path);
    ASSERT_TRUE(load.Ok());
    EXPECT_EQ(load.entries, entries);
    ASSERT_TRUE(SaveAddressBookFile(m_path, load.entries).ok);
    EXPECT_EQ(test::ReadFileBytes(m_path), EncodeIPRecords(entries)); // 800 bytes

    std::string bad = EncodeIPRecords(entries);
    bad[400 + 135] = 0x4D; // 0x4C4C4C4D in record 2
    test::WriteFileBytes(m_path, bad);
    load = LoadAddressBookFile(m_path);
    EXPECT_FALSE(load.Ok());
    EXPECT_TRUE(load.badRecord);
    EXPECT_EQ(test::ReadFileBytes(m_path), bad);
}

TEST_F(AddressBookFileTest, OnlyARegularFileUpToTheLimitIsRead)
{
    // Zeros at the limit are read (and refused for their markers); one byte more is not read.
    const struct {
        off_t size;
        const char *reason;
    } sizes[] = {{off_t{kAddressBookMaxBytes}, "not an address book file"},
                 {off_t{kAddressBookMaxBytes} + 1, "file too large"}};
    for (const auto &c : sizes) {
        SCOPED_TRACE(c.size);
        test::WriteFileBytes(m_path, "");
        ASSERT_EQ(::truncate(m_path.c_str(), c.size), 0);
        EXPECT_EQ(LoadAddressBookFile(m_path).reason, c.reason);
    }
}

// A pipe (or a device) at the book's name is refused before anything reads or
// waits on it: no writer ever comes. The load runs in a child that an alarm
// ends, so a load that waits fails here instead of holding up the tests.
TEST_F(AddressBookFileTest, APipeAtTheBooksNameIsRefusedWithoutWaiting)
{
    ASSERT_EQ(::mkfifo(m_path.c_str(), 0600), 0);
    EXPECT_EXIT(
        {
            ::alarm(60);
            const AddressBookLoad load = LoadAddressBookFile(m_path);
            std::_Exit(load.reason == "not a regular file" && load.entries.empty() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    struct stat st {};
    ASSERT_EQ(::lstat(m_path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)); // left as it is
}

// The book is read when the dialog opens and written back whole, by
// replacement, when it closes: a book that this user may read but not write
// opens as any other, and a save that cannot write says why and leaves it.
// Run as root, the load and the save run as another user, in a child.
TEST_F(AddressBookFileTest, AReadOnlyBookIsReadAndASaveThatCannotWriteSaysSo)
{
    const std::vector<IPRecord> entries{{"a", "1.2.3.4", "x", 80}};
    test::WriteFileBytes(m_path, EncodeIPRecords(entries));
    ASSERT_EQ(::chmod(m_path.c_str(), 0444), 0);
    ASSERT_EQ(::chmod(m_dir.Path().c_str(), 0555), 0); // no temporary can be made beside it
    EXPECT_EXIT(
        {
            constexpr uid_t kNobody = 65534;
            if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setresgid(kNobody, kNobody, kNobody) != 0 ||
                                     ::setresuid(kNobody, kNobody, kNobody) != 0))
                std::_Exit(2);
            const AddressBookLoad load = LoadAddressBookFile(m_path);
            std::fprintf(stderr, "load: [%s]\n", load.reason.c_str());
            if (!load.Ok() || load.entries != entries)
                std::_Exit(1);
            const FileResult saved = SaveAddressBookFile(m_path, {});
            std::fprintf(stderr, "save: [%s]\n", saved.error.c_str());
            std::_Exit(!saved.ok && saved.error.find(m_dir.Path()) != std::string::npos ? 0 : 1);
        },
        testing::ExitedWithCode(0), "load: \\[\\]");
    ::chmod(m_dir.Path().c_str(), 0700);
    EXPECT_EQ(test::ReadFileBytes(m_path), EncodeIPRecords(entries));
}

TEST_F(AddressBookFileTest, FailingWriteKeepsTheOldBook)
{
    const std::vector<IPRecord> old{{"a", "1.2.3.4", "", 80}};
    ASSERT_TRUE(SaveAddressBookFile(m_path, old).ok);
    // A file-size limit below the new book's size stands in for a full disk.
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 1000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const FileResult r = SaveAddressBookFile(m_path, std::vector<IPRecord>(3, old[0]));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.empty());
    EXPECT_EQ(test::ReadFileBytes(m_path), EncodeIPRecords(old));
}

TEST(AddressBookModel, EntryChecks)
{
    const struct {
        const char *user, *address;
        long long port;
        int refusal;
    } cases[] = {
        {"u", "1.2.3.4", 1, 0},    {"u", "1.2.3.4", 9999, 0}, {"", "1.2.3.4", 80, 4079},
        {"u", "", 80, 4079},       {"u", "h", 0, 4053},       {"u", "h", 10000, 4053},
        {"u", "h", 65616, 4053}, // would wrap to 80 as a u16
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.user << "|" << c.address << "|" << c.port);
        AddressBook book;
        EXPECT_EQ(book.Add(c.user, c.address, c.port, "c"), c.refusal);
        EXPECT_EQ(book.Count(), c.refusal ? 0 : 1);
    }
}

TEST(AddressBookModel, AddEditDeleteKeepTheSelection)
{
    AddressBook book({{"a", "1.1.1.1", "", 80}, {"b", "2.2.2.2", "", 81}, {"c", "3.3.3.3", "", 82}});
    EXPECT_EQ(book.Selected(), 2); // opens on the last entry
    ASSERT_TRUE(book.Select(1));
    EXPECT_FALSE(book.Select(3));
    EXPECT_EQ(book.Selected(), 1);
    // Edit makes the add checks too; a refusal changes nothing.
    EXPECT_EQ(book.EditSelected("b", "2.2.2.2", 0, ""), 4053);
    EXPECT_EQ(book.EditSelected("", "2.2.2.2", 81, ""), 4079);
    EXPECT_EQ(book.Entries()[1].port, 81);
    EXPECT_EQ(book.EditSelected("bb", "dvr.local", 8000, "new"), 0);
    EXPECT_EQ(book.Entries()[1], (IPRecord{"bb", "dvr.local", "new", 8000}));
    EXPECT_EQ(book.Selected(), 1);
    EXPECT_EQ(book.Add("d", "4.4.4.4", 83, ""), 0);
    EXPECT_EQ(book.Selected(), 3);
    ASSERT_TRUE(book.Select(0));
    EXPECT_EQ(book.DeleteSelected(), 0);
    EXPECT_EQ(book.Selected(), 2); // the new last row
    EXPECT_EQ(book.Entries().front().user, "bb");

    AddressBook one({{"a", "1.1.1.1", "", 80}});
    EXPECT_EQ(one.DeleteSelected(), 0);
    EXPECT_EQ(one.Selected(), -1);
    EXPECT_EQ(one.DeleteSelected(), 4052);
    EXPECT_EQ(one.EditSelected("a", "b", 1, ""), 4052);
}

} // namespace
