#include "platform/files.h"

#include "platform/handle.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <set>

#include <fcntl.h>
#include <unistd.h>

using namespace vexlo;
using vexlo::test::ReadFileBytes;
using vexlo::test::TempDir;
using vexlo::test::WriteFileBytes;

namespace fs = std::filesystem;

namespace {

// Every name under `root`, links listed as links, with their targets.
std::set<std::string> Listing(const std::string &root)
{
    std::set<std::string> names;
    for (const fs::directory_entry &e : fs::recursive_directory_iterator(root)) {
        std::string name = e.path().lexically_relative(root).string();
        if (e.is_symlink())
            name += " -> " + fs::read_symlink(e.path()).string();
        names.insert(name);
    }
    return names;
}

} // namespace

// A user keeps the file elsewhere and leaves a link in the program folder: a
// replacement writes through the link, so the link stays and its target (at
// the end of the chain) gets the bytes; the temporary is made beside the target.
TEST(WriteFileAtomic, WritesThroughSymbolicLinks)
{
    struct Case {
        const char *what;
        // Makes app/AlarmData.dat and what it leads to; `dir` is the test folder.
        std::function<void(const TempDir &dir)> make;
        const char *holder; // the file that must hold the new bytes; null: the write fails
    } const cases[] = {
        {"plain file", [](const TempDir &d) { WriteFileBytes(d / "app/AlarmData.dat", "old"); },
            "app/AlarmData.dat"},
        {"link to a file in another folder",
            [](const TempDir &d) {
                WriteFileBytes(d / "store/AlarmData.dat", "old");
                fs::create_symlink(d / "store/AlarmData.dat", d / "app/AlarmData.dat");
            },
            "store/AlarmData.dat"},
        {"relative link",
            [](const TempDir &d) {
                WriteFileBytes(d / "store/AlarmData.dat", "old");
                fs::create_symlink("../store/AlarmData.dat", d / "app/AlarmData.dat");
            },
            "store/AlarmData.dat"},
        {"chain of two links, the second relative to its own folder",
            [](const TempDir &d) {
                WriteFileBytes(d / "store/data", "old");
                fs::create_symlink("data", d / "store/AlarmData.dat");
                fs::create_symlink(d / "store/AlarmData.dat", d / "app/AlarmData.dat");
            },
            "store/data"},
        {"dangling link: its target is created",
            [](const TempDir &d) { fs::create_symlink("../store/AlarmData.dat", d / "app/AlarmData.dat"); },
            "store/AlarmData.dat"},
        {"dangling link into a missing folder",
            [](const TempDir &d) {
                fs::create_symlink("../store/none/AlarmData.dat", d / "app/AlarmData.dat");
            },
            nullptr},
        {"link loop",
            [](const TempDir &d) {
                fs::create_symlink("../store/AlarmData.dat", d / "app/AlarmData.dat");
                fs::create_symlink("../app/AlarmData.dat", d / "store/AlarmData.dat");
            },
            nullptr},
        {"link to itself",
            [](const TempDir &d) { fs::create_symlink("AlarmData.dat", d / "app/AlarmData.dat"); }, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        fs::create_directory(dir / "app");
        fs::create_directory(dir / "store");
        c.make(dir);
        const std::set<std::string> before = Listing(dir.Path());

        const FileResult r = WriteFileAtomic(dir / "app/AlarmData.dat", "new");

        if (!c.holder) {
            EXPECT_FALSE(r.ok);
            EXPECT_NE(r.error.find("AlarmData.dat"), std::string::npos) << r.error;
            EXPECT_EQ(Listing(dir.Path()), before); // nothing written, links as they were
            continue;
        }
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(ReadFileBytes(dir / c.holder), "new");
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / c.holder)));
        // Every link is still the link it was; the only new name is a created
        // target, and no temporary is left in either folder.
        std::set<std::string> after = Listing(dir.Path());
        for (const std::string &name : before)
            EXPECT_EQ(after.erase(name), 1u) << name;
        after.erase(c.holder);
        EXPECT_TRUE(after.empty()) << *after.begin();
    }
}

TEST(WriteFileAtomic, LinkChainsEndAfterFortyLinks)
{
    // link0 -> link1 -> ... -> linkN -> file: 40 links are followed, 41 fail.
    for (const int links : {40, 41}) {
        SCOPED_TRACE(links);
        TempDir dir;
        WriteFileBytes(dir / "file", "old");
        for (int i = 0; i < links; ++i)
            fs::create_symlink(
                i + 1 == links ? "file" : "link" + std::to_string(i + 1), dir / ("link" + std::to_string(i)));
        const FileResult r = WriteFileAtomic(dir / "link0", "new");
        EXPECT_EQ(r.ok, links == 40) << r.error;
        EXPECT_EQ(ReadFileBytes(dir / "file"), links == 40 ? "new" : "old");
        EXPECT_TRUE(fs::is_symlink(dir / "link0"));
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), {}), links + 1); // no temporary left
    }
}

namespace {

TEST(ReadOpenFile, ReadsUpToItsLimitAndNoFurther)
{
    TempDir dir;
    const std::string path = dir / "data";
    const struct {
        size_t fileBytes, maxBytes;
        bool ok;
    } cases[] = {{0, 0, true}, {5, 5, true}, {6, 5, false}, {100000, 5, false}, {100000, 40000, false},
                 {100000, 100000, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.fileBytes << " bytes, limit " << c.maxBytes);
        WriteFileBytes(path, std::string(c.fileBytes, 'x'));
        UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        ASSERT_TRUE(fd);
        std::string bytes = "old";
        const FileResult r = ReadOpenFile(fd.Get(), path, bytes, c.maxBytes);
        EXPECT_EQ(r.ok, c.ok) << r.error;
        if (c.ok) {
            EXPECT_EQ(bytes.size(), c.fileBytes);
        } else {
            EXPECT_EQ(r.errorCode, EFBIG);
            EXPECT_LE(::lseek(fd.Get(), 0, SEEK_CUR), static_cast<off_t>(c.maxBytes) + 1);
        }
    }
}

} // namespace
