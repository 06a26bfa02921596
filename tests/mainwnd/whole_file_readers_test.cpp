// Every file that the client reads whole, each through its own reader, when a
// pipe or a device node stands at its name. (This test program links every
// one of the readers.)
#include "core/address_book_file.h"
#include "core/settings.h"
#include "liveview/alarm_sound.h"
#include "mainwnd/core/ctrl_file.h"
#include "recording/alarm_list.h"
#include "recording/system_config.h"
#include "support/recording_notifier.h"
#include "support/non_regular_files.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <string>

using namespace vexlo;

namespace {

// A pipe without a writer would hold the reader's open up for ever (and the
// UI thread with it, where the reader runs); the null device would read as an
// empty file, and the readers that write back would then replace the node
// with a file of their own. Each reader refuses either as a file it cannot
// read, at once, and leaves it where it is.
TEST(WholeFileReaders, APipeOrADeviceAtTheNameIsRefusedWithoutWaiting)
{
    struct Reader {
        const char *what;
        const char *name;
        // Reads `folder` + `name` (the folder ends with "/"); true when the
        // reader refused the file as one it cannot read.
        std::function<bool(const std::string &folder)> refuses;
    };
    const Reader readers[] = {
        {"the settings, read before they are saved", "Setting.ini",
            [](const std::string &folder) {
                CSettingINI settings;
                settings.m_strProgramFolder = folder;
                return !settings.Save(5);
            }},
        {"the alarm list", "AlarmData.dat",
            [](const std::string &folder) {
                SystemConfig list(folder);
                return LoadAlarmList(list) == AlarmListLoad::ReadFailed;
            }},
        {"an alarm recording's event", "AlarmData.dat",
            [](const std::string &folder) {
                SystemConfig list(folder);
                list.AlarmDB_BeginRecord("r1");
                return list.AlarmDB_AppendRecord(1, "10.0.0.1") == 0;
            }},
        {"the alarm list's deletions", "AlarmData.dat",
            [](const std::string &folder) {
                SystemConfig list(folder);
                list.m_bAlarmDBModified = true;
                return list.AlarmDB_Save() == 0;
            }},
        {"the key file", "CtrlFile.ini",
            [](const std::string &folder) {
                const int loaded = LoadControlFile(folder + "CtrlFile.ini");
                FreeControlFile();
                return loaded == 0;
            }},
        // A sound file that cannot be opened gives way to the program
        // folder's own; nothing is taken from the node.
        {"the alarm sound", "alarm.wav",
            [](const std::string &folder) {
                CAlarmSound sound;
                sound.Load(folder + "alarm.wav");
                return sound.Error().find(folder) == std::string::npos;
            }},
        {"the address book", "IPRecord.dat",
            [](const std::string &folder) {
                return LoadAddressBookFile(folder + "IPRecord.dat").reason == "not a regular file";
            }},
    };
    test::RecordingNotifier notes;
    for (const test::SpecialFile kind : {test::SpecialFile::Pipe, test::SpecialFile::Device}) {
        for (const Reader &reader : readers) {
            SCOPED_TRACE(testing::Message() << reader.what << ", " << test::SpecialFileName(kind));
            test::TempDir dir;
            const std::string path = dir / reader.name;
            if (!test::MakeSpecialFile(kind, path)) {
                ASSERT_EQ(kind, test::SpecialFile::Device) << "mkfifo " << path;
                std::cout << "no device node can be made here: its rows are skipped\n";
                break;
            }
            EXPECT_TRUE(test::ReadWithoutWaiting(path, [&] { return reader.refuses(dir.Path() + "/"); }));
            EXPECT_TRUE(test::IsSpecialFile(kind, path)); // left as it is
        }
    }
}

} // namespace
