#include "platform/files.h"

#include "platform/handle.h"
#include "support/file_lease.h"
#include "support/non_regular_files.h"
#include "support/temp_dir.h"
#include "support/time_scale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <set>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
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

// Owners and folder modes as the kernel's fs.protected_symlinks rule sees them.
// Tests that set owners need CAP_CHOWN: as another user they are skipped.
constexpr uid_t kFolderOwner = 4001;
constexpr uid_t kOtherUser = 4002;

struct LinkOwner {
    const char *what;
    uid_t uid; // of the link
};

uid_t OwnerOf(const std::string &path)
{
    struct stat st { };
    return ::lstat(path.c_str(), &st) == 0 ? st.st_uid : static_cast<uid_t>(-1);
}

// A folder with `mode` owned by kFolderOwner.
void MakeFolder(const std::string &path, mode_t mode)
{
    ASSERT_EQ(::mkdir(path.c_str(), 0700), 0) << path;
    ASSERT_EQ(::chown(path.c_str(), kFolderOwner, static_cast<gid_t>(-1)), 0) << path;
    ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path; // mkdir's mode is cut by the umask
}

// A link at `at` to `target` owned by `uid`.
void MakeLink(const std::string &target, const std::string &at, uid_t uid)
{
    ASSERT_EQ(::symlink(target.c_str(), at.c_str()), 0) << at;
    ASSERT_EQ(::lchown(at.c_str(), uid, static_cast<gid_t>(-1)), 0) << at;
}

bool CanChangeOwners()
{
    TempDir dir;
    const std::string link = dir / "probe";
    return ::symlink("x", link.c_str()) == 0 && ::lchown(link.c_str(), kOtherUser, static_cast<gid_t>(-1)) == 0;
}

} // namespace

// A snapshot or record folder may be a shared drop folder, sticky and writable
// by every user, and snapshot names are predictable: another user can plant a
// link there to one of the writer's own files. As the kernel does under
// fs.protected_symlinks (whatever this machine's setting), a link in a folder
// that is both sticky and writable by others is followed only when it belongs
// to the writer or to the folder's owner; any other is refused with nothing
// written, its target neither replaced nor created and the link left alone.
// Links in any other folder are written through, whoever owns them.
TEST(WriteFileAtomic, ALinkInASharedStickyFolderIsFollowedOnlyForTheWriterOrTheFolderOwner)
{
    if (!CanChangeOwners())
        GTEST_SKIP() << "setting a link's owner to another user needs CAP_CHOWN (run as root)";
    const struct {
        const char *what;
        mode_t mode;
    } folders[] = {
        {"plain folder", 0755},
        {"sticky and writable by others", 01777},
        {"sticky only", 01755},
        {"writable by others only", 0777},
    };
    const LinkOwner owners[] = {{"writer", ::geteuid()}, {"folder owner", kFolderOwner}, {"another user", kOtherUser}};
    for (const auto &folder : folders) {
        for (const LinkOwner &owner : owners) {
            for (const bool dangling : {false, true}) {
                SCOPED_TRACE(testing::Message() << folder.what << ", link of the " << owner.what
                                                << (dangling ? ", dangling" : ", to a file"));
                const bool refused = folder.mode == 01777 && owner.uid == kOtherUser;
                TempDir dir;
                fs::create_directory(dir / "store");
                MakeFolder(dir / "shared", folder.mode);
                if (!dangling)
                    WriteFileBytes(dir / "store/own.txt", "old");
                MakeLink(dir / "store/own.txt", dir / "shared/snapshot.jpg", owner.uid);
                const std::set<std::string> before = Listing(dir.Path());

                const FileResult r = WriteFileAtomic(dir / "shared/snapshot.jpg", "new");

                if (refused) {
                    EXPECT_FALSE(r.ok);
                    EXPECT_EQ(r.errorCode, EACCES);
                    EXPECT_NE(r.error.find("shared/snapshot.jpg"), std::string::npos) << r.error;
                    EXPECT_EQ(Listing(dir.Path()), before); // nothing made, the link as it was
                    EXPECT_EQ(ReadFileBytes(dir / "store/own.txt"), dangling ? "" : "old");
                } else {
                    EXPECT_TRUE(r.ok) << r.error;
                    EXPECT_EQ(ReadFileBytes(dir / "store/own.txt"), "new");
                }
                EXPECT_TRUE(fs::is_symlink(dir / "shared/snapshot.jpg"));
                EXPECT_EQ(OwnerOf(dir / "shared/snapshot.jpg"), owner.uid);
            }
        }
    }
}

// The rule is applied at every link of a chain, each in its own folder.
TEST(WriteFileAtomic, EveryLinkOfAChainIsCheckedInItsOwnFolder)
{
    if (!CanChangeOwners())
        GTEST_SKIP() << "setting a link's owner to another user needs CAP_CHOWN (run as root)";
    const struct {
        const char *what;
        const char *first;      // folder of the written name, a link of the writer's to the second
        const char *second;     // folder of the second link, which leads to store/own.txt
        uid_t secondOwner;
        bool refused;
    } cases[] = {
        {"second link planted in the shared folder", "app", "shared", kOtherUser, true},
        {"second link of the shared folder's owner", "app", "shared", kFolderOwner, false},
        {"another user's link in a plain folder, reached from the shared one", "shared", "plain", kOtherUser, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        fs::create_directory(dir / "store");
        fs::create_directory(dir / "app");
        MakeFolder(dir / "shared", 01777);
        MakeFolder(dir / "plain", 0755);
        WriteFileBytes(dir / "store/own.txt", "old");
        const std::string second = std::string(c.second) + "/next";
        MakeLink("../store/own.txt", dir / second, c.secondOwner);
        const std::string first = std::string(c.first) + "/AlarmData.dat";
        MakeLink("../" + second, dir / first, ::geteuid());
        const std::set<std::string> before = Listing(dir.Path());

        const FileResult r = WriteFileAtomic(dir / first, "new");

        EXPECT_EQ(r.ok, !c.refused) << r.error;
        EXPECT_EQ(ReadFileBytes(dir / "store/own.txt"), c.refused ? "old" : "new");
        if (c.refused) {
            EXPECT_NE(r.error.find(second), std::string::npos) << r.error; // names the refused link
            EXPECT_EQ(Listing(dir.Path()), before);
        }
    }
}

// The same rule holds for the folder names before the last: a link among them
// that lies in a shared sticky folder leads the write into another folder, so
// it too is followed only when it belongs to the writer or to the folder's
// owner; that also holds for the folder names of a link's target.
TEST(WriteFileAtomic, LinksAmongTheFolderNamesKeepTheSharedFolderRule)
{
    if (!CanChangeOwners())
        GTEST_SKIP() << "setting a link's owner to another user needs CAP_CHOWN (run as root)";
    const struct {
        const char *what;
        mode_t mode;         // of the folder that holds the folder link
        uid_t owner;         // of the folder link
        const char *written; // the name written; "link" is the folder link to store/
        bool refused;
    } cases[] = {
        {"another user's folder link in the shared folder", 01777, kOtherUser, "shared/link/own.txt", true},
        {"the writer's folder link there", 01777, ::geteuid(), "shared/link/own.txt", false},
        {"the folder owner's folder link there", 01777, kFolderOwner, "shared/link/own.txt", false},
        {"another user's folder link in a plain folder", 0755, kOtherUser, "shared/link/own.txt", false},
        {"another user's folder link further in", 01777, kOtherUser, "shared/link/../store/own.txt", true},
        {"the folder names of a link's target", 01777, kOtherUser, "app/AlarmData.dat", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        fs::create_directory(dir / "store");
        fs::create_directory(dir / "app");
        MakeFolder(dir / "shared", c.mode);
        WriteFileBytes(dir / "store/own.txt", "old");
        MakeLink("../store", dir / "shared/link", c.owner);
        MakeLink("../shared/link/own.txt", dir / "app/AlarmData.dat", ::geteuid());
        const std::set<std::string> before = Listing(dir.Path());

        const FileResult r = WriteFileAtomic(dir / c.written, "new");

        EXPECT_EQ(r.ok, !c.refused) << r.error;
        EXPECT_EQ(ReadFileBytes(dir / "store/own.txt"), c.refused ? "old" : "new");
        if (c.refused) {
            EXPECT_EQ(r.errorCode, EACCES);
            EXPECT_NE(r.error.find("shared/link"), std::string::npos) << r.error; // names the refused link
            EXPECT_EQ(Listing(dir.Path()), before);
        }
    }
}

namespace {

// A stand-in for the C library's fsync that, while a FolderSyncWatch is alive,
// notes each folder synced and what the written file held then, and can fail
// a folder's sync with a chosen error. Tests run one at a time; the pointer is
// atomic for threads that a test left running.
struct FolderSync {
    std::string folder;
    std::string fileBytes;
};

struct FolderSyncWatch {
    explicit FolderSyncWatch(std::string file_, int error_ = 0);
    ~FolderSyncWatch();
    FolderSyncWatch(const FolderSyncWatch &) = delete;
    FolderSyncWatch &operator=(const FolderSyncWatch &) = delete;

    std::string file; // read at each folder sync
    int error;        // 0: the folder is synced
    std::vector<FolderSync> seen;
};

std::atomic<FolderSyncWatch *> g_folderSyncWatch {nullptr};

FolderSyncWatch::FolderSyncWatch(std::string file_, int error_)
    : file(std::move(file_))
    , error(error_)
{
    g_folderSyncWatch = this;
}

FolderSyncWatch::~FolderSyncWatch()
{
    g_folderSyncWatch = nullptr;
}

} // namespace

extern "C" int fsync(int fd)
{
    struct stat st { };
    if (FolderSyncWatch *watch = g_folderSyncWatch.load(); watch && ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        std::error_code ec;
        watch->seen.push_back({fs::read_symlink("/proc/self/fd/" + std::to_string(fd), ec).string(),
                               ReadFileBytes(watch->file)});
        if (watch->error != 0) {
            errno = watch->error;
            return -1;
        }
    }
    return static_cast<int>(::syscall(SYS_fsync, fd));
}

// A saved setting must survive a power cut: the rename is made lasting by
// syncing the folder that holds the target (a link's target's folder) once the
// new name is in place. A file system that cannot sync folders (EINVAL) is no
// failure; an error of the sync is reported, with the new bytes already in place.
TEST(WriteFileAtomic, TheTargetsFolderIsSyncedAfterTheRename)
{
    const struct {
        const char *what;
        int syncError;
        bool ok;
    } cases[] = {
        {"synced", 0, true},
        {"the file system has no folder sync", EINVAL, true},
        {"the folder's sync fails", EIO, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        fs::create_directory(dir / "app");
        fs::create_directory(dir / "store");
        WriteFileBytes(dir / "store/Setting.ini", "old");
        fs::create_symlink("../store/Setting.ini", dir / "app/Setting.ini");
        FileResult r;
        std::vector<FolderSync> seen;
        {
            FolderSyncWatch watch(dir / "store/Setting.ini", c.syncError);
            r = WriteFileAtomic(dir / "app/Setting.ini", "new");
            seen = watch.seen;
        }
        EXPECT_EQ(r.ok, c.ok) << r.error;
        if (!c.ok) {
            EXPECT_EQ(r.errorCode, c.syncError);
            EXPECT_NE(r.error.find("store"), std::string::npos) << r.error;
        }
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].folder, fs::canonical(dir / "store").string());
        EXPECT_EQ(seen[0].fileBytes, "new"); // synced after the rename
        EXPECT_EQ(ReadFileBytes(dir / "store/Setting.ini"), "new");
        EXPECT_EQ(std::distance(fs::directory_iterator(dir / "store"), {}), 1); // no temporary left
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

// A whole-file read opens only a regular file. A pipe that no one writes would
// hold the open up for ever, a device node hands over bytes that are no
// file's, a folder holds none: each is refused unread, at once, and left as
// it is.
TEST(ReadWholeFile, RefusesAnythingButARegularFileWithoutWaiting)
{
    for (const test::SpecialFile kind : {test::SpecialFile::Pipe, test::SpecialFile::Device}) {
        SCOPED_TRACE(test::SpecialFileName(kind));
        TempDir dir;
        const std::string path = dir / "Setting.ini";
        if (!test::MakeSpecialFile(kind, path)) {
            ASSERT_EQ(kind, test::SpecialFile::Device) << "mkfifo " << path;
            continue; // no device node can be made here
        }
        std::string bytes = "old";
        const FileResult r = test::ReadWithoutWaiting(path, [&] { return ReadWholeFile(path, bytes); });
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.missing);
        EXPECT_EQ(r.error, "open " + path + ": not a regular file");
        EXPECT_EQ(bytes, "");
        EXPECT_TRUE(test::IsSpecialFile(kind, path));
    }
    TempDir dir;
    std::string bytes;
    const FileResult folder = ReadWholeFile(dir.Path(), bytes);
    EXPECT_FALSE(folder.ok);
    EXPECT_EQ(folder.error, "open " + dir.Path() + ": Is a directory");
    EXPECT_EQ(folder.errorCode, EISDIR);
}

// A file under another's write lease (a local file server's) refuses the
// opener's first try; the opener tries again until the holder lets go, as a
// blocking open waited, and gives up at its bound.
TEST(ReadWholeFile, AFileUnderALeaseIsReadOnceItsHolderLetsGo)
{
    struct Case {
        const char *what;
        uint32_t boundMs; // Timing::FileLeaseWait
        uint32_t letGoAfterMs;
        bool read;
    };
    const Case cases[] = {
        {"let go within the bound", test::kUntestedWaitMs, 200, true},
        {"held past the bound", 100, test::kUntestedWaitMs, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const test::ScopedTiming bound(Timing::FileLeaseWait, c.boundMs);
        TempDir dir;
        const std::string path = dir / "Setting.ini";
        WriteFileBytes(path, "[Ostrevane]\r\nRecord Path=/srv/rec\r\n");
        test::FileLease lease(path, c.letGoAfterMs);
        if (!lease.Held())
            GTEST_SKIP() << "no write lease can be taken here";
        std::string bytes;
        const FileResult r = test::ReadWithoutWaiting(path, [&] { return ReadWholeFile(path, bytes); });
        EXPECT_EQ(r.ok, c.read) << r.error;
        EXPECT_FALSE(r.missing);
        if (c.read) {
            EXPECT_TRUE(lease.Asked()); // it was let go, not bypassed
            EXPECT_EQ(bytes, "[Ostrevane]\r\nRecord Path=/srv/rec\r\n");
        } else {
            EXPECT_EQ(r.errorCode, EWOULDBLOCK);
            EXPECT_EQ(bytes, "");
        }
    }
}
