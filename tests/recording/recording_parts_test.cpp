/*
 * Checks that the hooks set by `ConnectRecordingParts` drive a `CLocalRecording` through one whole
 * session. The test points the global `g_lpApp` at a local `AppState`, and the recorders read the
 * device address, user, channel and picture size from it. The hooks then run in session order:
 * allocate, create resources, create threads, record, suspend, exit threads, exit resources, free.
 */
#include "recording/recording_parts.h"

#include "core/app_state.h"
#include "qzr_reader.h"
#include "recording/system_config.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace vexlo;

// The start-up and session steps drive the recorders through their hooks; the
// recorders read the settings and the picture size from the state object.
TEST(RecordingParts, HooksRunTheRecordersThroughASession)
{
    test::TempDir dir;
    AppState app;
    app.m_Setting.m_strDeviceAddress = "10.20.30.40";
    app.m_Setting.m_strLoginUser = "viewer";
    app.m_Setting.m_bySelectedChannel = 4;
    app.m_wImageWidth = 704;
    app.m_wImageHeight = 576;
    // The recorders read their settings through this global, so it must stay valid until `rec` is
    // destroyed. The inner block ends first, and only then is the pointer cleared.
    g_lpApp = &app;
    {
        SystemConfig config(dir.Path());
        CLocalRecording rec(config);
        AppParts parts;
        ConnectRecordingParts(parts, rec);

        ASSERT_TRUE(parts.allocateRecorderBuffers());
        parts.createRecorderResources();
        parts.createRecorderThreads(0);
        std::string folder = dir.Path();
        ASSERT_EQ(rec.m_UserRecord.StartRecord(folder), 1);
        ASSERT_TRUE(test::WaitUntil([&] { return rec.m_UserRecord.m_bRecording != 0; }));
        const std::string jpeg = "\xFF\xD8picture";
        // 9 is the JPEG's length: two marker bytes plus "picture".
        ASSERT_EQ(rec.FeedPreAlarmRing(reinterpret_cast<const uint8_t *>(jpeg.data()), 9, 77, 0), 1);
        // The session ends and the manual recording is suspended; nobody resumes it.
        parts.stopRecordingsForReLogin();
        parts.exitRecorderThreads();
        parts.exitRecorderResources();
        parts.freeRecorderBuffers();
        // Freeing the buffers is what completes and closes the suspended manual file, so its path
        // can be read afterwards.
        EXPECT_FALSE(rec.m_UserRecord.IsFileOpen());

        const test::QzrFile q = test::ReadQzr(test::ReadFileBytes(rec.m_UserRecord.RecordFilePath()));
        EXPECT_TRUE(q.errors.empty());
        EXPECT_EQ(std::vector<int>(q.address, q.address + 4), (std::vector<int>{10, 20, 30, 40}));
        // The header pads the 16-byte user field with zeros, so "viewer" is followed by a zero
        // byte.
        EXPECT_EQ(q.user16.substr(0, 7), std::string("viewer\0", 7));
        ASSERT_EQ(q.frames.size(), 1u);
        EXPECT_EQ(q.frames[0].channel, 4);
        EXPECT_EQ(q.frames[0].width, 704);
        EXPECT_EQ(q.frames[0].height, 576);
        EXPECT_EQ(q.frames[0].jpeg, jpeg);
    }
    g_lpApp = nullptr;
}
