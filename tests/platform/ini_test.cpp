/*
 * Tests IniFile and WriteFileAtomic. Lookups ignore the case of section and key names, trim blanks
 * and strip one pair of quotes. Integers read an optional minus and digits, wrapped to 32 bits. A
 * write replaces the first matching line or appends to the section or file, and every other byte
 * stays as loaded. Load and Save run against real files in a TempDir: a missing file loads as
 * empty, a folder fails, and a replacing save keeps the file's mode and leaves no temporary
 * behind.
 */
#include "platform/files.h"
#include "platform/ini.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <sys/stat.h>

using namespace vexlo;
using vexlo::test::ReadFileBytes;
using vexlo::test::TempDir;
using vexlo::test::WriteFileBytes;

TEST(IniFile, ReadsStrings)
{
    // A value of nullopt means the key is absent. This differs from an empty value, which the
    // "empty value is present" case expects as "".
    struct Case {
        const char *name;
        const char *file;
        const char *section;
        const char *key;
        std::optional<std::string> value;
    } cases[] = {
        {"plain", "[S]\r\nk=v\r\n", "S", "k", "v"},
        {"names ignore case", "[ostrevane]\nServerPort=81\n", "OSTREVANE", "serverport", "81"},
        {"blanks trimmed", "[ S ]\n \t k \t=  v w \t\r\n", "S", "k", "v w"},
        {"quotes removed", "[S]\nk= \"  a b \" \n", "S", "k", "  a b "},
        {"lone quote kept", "[S]\nk=\"\n", "S", "k", "\""},
        {"empty value is present", "[S]\nk=\n", "S", "k", ""},
        {"value keeps later =", "[S]\nk=a=b\n", "S", "k", "a=b"},
        {"LF only, no final newline", "[S]\nk=v", "S", "k", "v"},
        {"first of two keys", "[S]\nk=1\nK=2\n", "S", "k", "1"},
        {"missing key", "[S]\nj=1\n", "S", "k", std::nullopt},
        {"missing section", "[T]\nk=1\n", "S", "k", std::nullopt},
        {"key of another section", "[A]\nk=1\n[S]\nj=2\n", "S", "k", std::nullopt},
        {"key before any section", "k=1\n[S]\n", "S", "k", std::nullopt},
        {"comment is no key", "[S]\n;k=1\n", "S", "k", std::nullopt},
        {"empty file", "", "S", "k", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const IniFile ini(c.file);
        EXPECT_EQ(ini.GetString(c.section, c.key), c.value);
        // The default stands in only for absence. The "empty file" case turns nullopt into "def",
        // while the "empty value is present" case still gives "".
        EXPECT_EQ(ini.GetString(c.section, c.key, "def"), c.value.value_or("def"));
    }
}

TEST(IniFile, ReadsIntegersLikeThePrivateProfile)
{
    struct Case {
        const char *line;
        // Parsing stops at the first character that is not a digit, so "12abc" and "1 2" give 12
        // and 1. A plus sign is refused, so "+5" gives 0. Quotes are stripped first, so "\"12\""
        // gives 12. 4294967297 is 2^32+1 and wraps to 1. A missing key gives the default 7, but an
        // empty value gives 0.
        uint32_t value;
    } cases[] = {
        {"k=80", 80}, {"k=-1", 0xFFFFFFFFu}, {"k=-5", uint32_t(-5)}, {"k=abc", 0}, {"k=", 0}, {"k=12abc", 12},
        {"k=  42  ", 42}, {"k=\"12\"", 12}, {"k=+5", 0}, {"k=-", 0}, {"k=1 2", 1},
        {"k=4294967297", 1}, // modulo 2^32
        {"j=1", 7}, // missing: the default
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        // Each case line is wrapped in section S with CRLF line ends.
        const IniFile ini(std::string("[S]\r\n") + c.line + "\r\n");
        EXPECT_EQ(ini.GetInt("S", "k", 7), c.value);
    }
}

TEST(IniFile, WritesInPlaceOrAppendsAndKeepsOtherLines)
{
    struct Case {
        const char *name;
        const char *before;
        const char *section;
        const char *value;
        const char *after;
    } cases[] = {
        {"replace in place", "; c\r\n[S]\r\na=1\r\nk=old\r\nb=2\r\n", "S", "new",
            "; c\r\n[S]\r\na=1\r\nk=new\r\nb=2\r\n"},
        {"replace keeps the file's key name", "[S]\r\n  K = old \r\n", "s", "new", "[S]\r\nK=new\r\n"},
        {"replace in an LF file", "[S]\nk=1\nj=2\n", "S", "9", "[S]\nk=9\r\nj=2\n"},
        {"replace the first of two", "[S]\nk=1\nk=2\n", "S", "9", "[S]\nk=9\r\nk=2\n"},
        {"append to the section", "[S]\r\na=1\r\n\r\n[T]\r\nb=2\r\n", "S", "v",
            "[S]\r\na=1\r\nk=v\r\n\r\n[T]\r\nb=2\r\n"},
        {"append to an empty section", "[s]\r\n[T]\r\n", "S", "v", "[s]\r\nk=v\r\n[T]\r\n"},
        {"append after a last line without newline", "[S]\na=1", "S", "v", "[S]\na=1\r\nk=v\r\n"},
        {"append the section", "[T]\r\nb=2\r\n", "S", "v", "[T]\r\nb=2\r\n[S]\r\nk=v\r\n"},
        {"append the section after no newline", "[T]\r\nb=2", "S", "v", "[T]\r\nb=2\r\n[S]\r\nk=v\r\n"},
        {"create", "", "S", "v", "[S]\r\nk=v\r\n"},
        {"value cut at a line break", "", "S", "a\r\nx=y", "[S]\r\nk=a\r\n"},
        {"value written as given", "[S]\r\nk=1\r\n", "S", " \"q\" ", "[S]\r\nk= \"q\" \r\n"},
    };
    // Written lines end in CRLF even in an LF file: "k=1\n" becomes "k=9\r\n" while "j=2\n" is
    // untouched. A replaced line loses its blanks and keeps the file's spelling of the key. An
    // append goes after the section's last key, before the blank line ahead of [T]. A value is cut
    // at its first line break, so "a\r\nx=y" writes only "k=a".
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        IniFile ini(c.before);
        ini.SetString(c.section, "k", c.value);
        EXPECT_EQ(ini.Text(), c.after);
    }
}

TEST(IniFile, TextKeepsBytes)
{
    // The text holds a byte-order mark, a byte that is not valid UTF-8, a lone CR, blank lines and
    // a last line without a newline, and Text gives all of them back unchanged.
    const std::string text = "\xEF\xBB\xBF; \xE4\r\n[S]\r\r\nk=v\n\n  \r\nx";
    EXPECT_EQ(IniFile(text).Text(), text);
}

TEST(IniFile, LoadMissingFileIsEmptyAndOk)
{
    TempDir dir;
    IniFile ini("[S]\nk=1\n");
    // Load replaces the earlier content. The object starts with "[S]\nk=1\n" and is empty after
    // the missing file loads with ok set.
    const FileResult r = ini.Load(dir / "none.ini");
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(ini.Text(), "");
}

TEST(IniFile, LoadUnreadableIsAFailure)
{
    TempDir dir;
    IniFile ini;
    const FileResult r = ini.Load(dir.Path()); // a folder
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.missing);
    // The failure is not reported as missing, and its message names the path.
    EXPECT_NE(r.error.find(dir.Path()), std::string::npos);
}

TEST(IniFile, SaveLoadRoundTrip)
{
    TempDir dir;
    const std::string path = dir / "Setting.ini";
    WriteFileBytes(path, "; keep\n[S]\nk=1\n");
    // A mode of 0600 differs from a fresh file's 0644 less umask, so the later check can tell a
    // kept mode from a new one.
    chmod(path.c_str(), 0600);
    IniFile ini;
    ASSERT_TRUE(ini.Load(path).ok);
    ini.SetString("S", "k", "2");
    ASSERT_TRUE(ini.Save(path).ok);
    // Only the rewritten line gets CRLF; the comment and the section header keep their LF.
    EXPECT_EQ(ReadFileBytes(path), "; keep\n[S]\nk=2\r\n");
    struct stat st { };
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u); // a replaced file keeps its mode
    // A single entry shows that Save's temporary was renamed or removed.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1); // no temporary left
}

TEST(WriteFileAtomic, FailureLeavesTheOldFileAndNoTemporary)
{
    TempDir dir;
    // The target is a non-empty folder: the temporary is written, the rename fails.
    const std::string target = dir / "Setting.ini";
    std::filesystem::create_directory(target);
    WriteFileBytes(target + "/inside", "old");
    const FileResult r = WriteFileAtomic(target, "new");
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.empty());
    EXPECT_EQ(ReadFileBytes(target + "/inside"), "old");
    // Only the target folder is left, so the failed write removed its temporary.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);

    // A missing folder: the temporary cannot be created.
    EXPECT_FALSE(WriteFileAtomic(dir / "no/such/file", "x").ok);
}

TEST(WriteFileAtomic, NewFileHasMode0644LessUmask)
{
    TempDir dir;
    // Fixing the umask at 022 makes the expected mode 0644 whatever the runner's umask is, and
    // restoring it at once keeps the other tests unaffected.
    const mode_t old = umask(022);
    ASSERT_TRUE(WriteFileAtomic(dir / "f", "abc").ok);
    umask(old);
    EXPECT_EQ(ReadFileBytes(dir / "f"), "abc");
    struct stat st { };
    ASSERT_EQ(stat((dir / "f").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}

// Some editors save the file with a UTF-8 byte-order mark before its first
// line. The mark is read past, so the first section counts as any other; a
// write keeps the mark and every other byte. A mark elsewhere is no mark.
TEST(IniFile, AByteOrderMarkIsReadPastAndKept)
{
    struct Case {
        const char *name;
        const char *file;
        std::optional<std::string> value; // of S/k
        const char *after; // the text once S/k is set to 9
    } cases[] = {
        {"first section", "\xEF\xBB\xBF[S]\r\nk=1\r\n", "1", "\xEF\xBB\xBF[S]\r\nk=9\r\n"},
        {"blanks before the first section", "\xEF\xBB\xBF \t[S]\nk=1\n", "1", "\xEF\xBB\xBF \t[S]\nk=9\r\n"},
        {"empty first section", "\xEF\xBB\xBF[s]\r\n[T]\r\n", std::nullopt, "\xEF\xBB\xBF[s]\r\nk=9\r\n[T]\r\n"},
        {"the mark alone", "\xEF\xBB\xBF", std::nullopt, "\xEF\xBB\xBF[S]\r\nk=9\r\n"},
        {"a mark on a later line", "[T]\n\xEF\xBB\xBF[S]\nk=1\n", std::nullopt,
            "[T]\n\xEF\xBB\xBF[S]\nk=1\n[S]\r\nk=9\r\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir / "Setting.ini";
        // The bytes go through a real file and Load, and Save writes them back, so the mark is
        // checked on the disk path.
        WriteFileBytes(path, c.file);
        IniFile ini;
        ASSERT_TRUE(ini.Load(path).ok);
        EXPECT_EQ(ini.GetString("S", "k"), c.value);
        // The text still starts with the mark; only the parse reads past it.
        EXPECT_EQ(ini.Text(), c.file);
        ini.SetString("S", "k", "9");
        ASSERT_TRUE(ini.Save(path).ok);
        EXPECT_EQ(ReadFileBytes(path), c.after);
    }
}
