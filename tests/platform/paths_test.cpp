/*
 * Tests the path helpers. ProgramFolder takes VEXLO_PROGRAM_FOLDER when it is set, and ends in a
 * slash either way. HomeFolder drops HOME's trailing slash. DesktopFolder reads XDG_DESKTOP_DIR,
 * with $HOME expanded, from user-dirs.dirs under XDG_CONFIG_HOME, and falls back to HOME/Desktop.
 */
#include "platform/paths.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace vexlo;
using vexlo::test::ScopedEnv;
using vexlo::test::TempDir;
using vexlo::test::WriteFileBytes;

TEST(Paths, ProgramFolderEndsWithSlash)
{
    {
        ScopedEnv env("VEXLO_PROGRAM_FOLDER", "/opt/vexlo");
        EXPECT_EQ(ProgramFolder(), "/opt/vexlo/");
    }
    ScopedEnv env("VEXLO_PROGRAM_FOLDER", std::nullopt);
    const std::string folder = ProgramFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    EXPECT_TRUE(std::filesystem::is_directory(folder));
}

TEST(Paths, DesktopFromXdgUserDirsElseHomeDesktop)
{
    TempDir dir;
    ScopedEnv home("HOME", dir / "home/");
    ScopedEnv config("XDG_CONFIG_HOME", dir / "config");
    EXPECT_EQ(HomeFolder(), dir / "home");
    EXPECT_EQ(DesktopFolder(), dir / "home/Desktop");

    std::filesystem::create_directory(dir / "config");
    WriteFileBytes(dir / "config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n");
    EXPECT_EQ(DesktopFolder(), dir / "home/Schreibtisch");
}

TEST(Paths, CreateFolderIgnoresFailures)
{
    TempDir dir;
    CreateFolder(dir / "a");
    EXPECT_TRUE(std::filesystem::is_directory(dir / "a"));
    CreateFolder(dir / "a"); // exists
    CreateFolder(dir / "x/y/z"); // parent missing
    CreateFolder("");
    // CreateFolder makes no parents, so x is missing after x/y/z fails.
    EXPECT_FALSE(std::filesystem::exists(dir / "x"));
}
