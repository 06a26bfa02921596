// The main window's picture and recording commands on a live session: the
// simulator streams to the client's receive, compose and show threads, the
// frame drawer draws into the window, and the compose thread feeds the
// recorders. Snapshot, record, resolution, quality and the hot-point marker
// are checked on what the device receives, what it then sends, the window and
// the files written.
#include "mainwnd/vexlo_dlg.h"

#include "core/app_state.h"
#include "core/kernel_mailbox.h"
#include "liveview/frame_drawer.h"
#include "liveview/frame_header_parser.h"
#include "liveview/image_threads.h"
#include "liveview/live_state_fixture.h"
#include "liveview/receive_thread.h"
#include "liveview/video_size_mode.h"
#include "mainwnd/core/device_type_table.h"
#include "mainwnd/main_messages.h"
#include "mainwnd/video_surface.h"
#include "net/cgi_channel.h"
#include "platform/paths.h"
#include "recording/qzr_reader.h"
#include "recording/recorders.h"
#include "recording/system_config.h"
#include "sim_server.h"
#include "support/qt_app.h"
#include "support/recording_notifier.h"
#include "support/temp_dir.h"
#include "support/time_scale.h"
#include "ui/skin_manifest.h"

#include <QApplication>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <algorithm>
#include <numeric>
#include <sstream>
#include <thread>
#include <vector>

using namespace vexlo;

namespace {

// Runs the UI thread's event loop until `done` or a generous limit passes.
template <typename Predicate>
bool ProcessEventsUntil(Predicate done)
{
    return QTest::qWaitFor(done, test::kUntestedWaitMs);
}

std::vector<std::string> FilesIn(const std::string &folder, const std::string &prefix)
{
    std::vector<std::string> out;
    for (const auto &e : std::filesystem::directory_iterator(folder))
        if (e.path().filename().string().rfind(prefix, 0) == 0)
            out.push_back(e.path().string());
    return out;
}

// A video server (family B) with a PTZ slave on its second channel, logged in
// and streaming 704 x 240 NTSC fields.
class PictureCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        devicesim::SimOptions options;
        options.model = "K3T1";
        options.control = false;
        std::string error;
        ASSERT_TRUE(m_sim.Start(options, &error)) << error;
        ASSERT_EQ(m_sim.Control("stream form=flag fps=20 res=0 mode=0 repeat=8"), "OK");

        AppState &app = m_state.App();
        app.m_Setting.m_strProgramFolder = ProgramFolder();
        app.m_Setting.m_strDeviceAddress = "127.0.0.1";
        app.m_Setting.m_wWebPort = m_sim.Port();
        app.m_Setting.m_strSnapshotPath = m_snapshots.Path();
        app.m_Setting.m_strRecordPath = m_records.Path();
        app.m_Setting.m_iImageResolution = 0;
        app.m_Setting.m_iAlarmTriggerQuality = 0;
        app.m_byVideoStandard = 0;
        app.m_byRecordType = 0;
        app.m_byUserClass = 0;
        app.w_UserLevel = 30;
        app.m_bStreamSession = 1;
        app.C_ControlD.AddDevice(0, 0, 14, ADF_CHANNEL_DEVICE);
        app.C_ControlD.AddDevice(2400, 3, 11, ADF_CHANNEL_DEVICE);
        g_strLocalAddress.Set("127.0.0.1");
        g_szSessionID.Set("s1");
        g_FrameHeaderParser.m_bNewHeader = 0;

        // The manual recorder as the session's resources build it.
        m_recording.m_Links.imageSize = [](uint16_t &w, uint16_t &h) {
            w = g_lpApp->m_wImageWidth;
            h = g_lpApp->m_wImageHeight;
        };
        m_recording.m_PreAlarmRing.AllocateBuffer();
        m_recording.m_AlarmRecord.AllocateBuffer();
        m_recording.m_UserRecord.AllocateBuffer();
        m_recording.m_SchRecord.AllocateBuffer();
        m_recording.m_AlarmRecord.CreateResource();
        m_recording.m_UserRecord.CreateResource();
        m_recording.m_SchRecord.CreateResource();
        m_recording.m_UserRecord.CreateThread(0);

        MainWindowLinks links;
        links.typeButtons = DeviceTypeButtonsOf;
        links.userRecord = &m_recording.m_UserRecord;
        m_dlg = std::make_unique<CVexloDlg>(std::move(links));
        g_VideoSizeMode.InitLayoutMode();
        m_dlg->OnInitDialog();
        // The function panel's record, resolution and quality buttons.
        const char *const *faces = skins::kPanelPtzControl;
        const StatePair pairs[3] = {{faces[0], faces[1]}, {faces[2], faces[3]}, {faces[0], faces[1]}};
        for (int id : {1005, 1007, 1008}) {
            auto *button = new CVtxButton(m_dlg.get());
            button->Create(m_dlg.get(), QRect(0, 0, 20, 20), id);
            ASSERT_EQ(button->LoadButtonBitmap(3, pairs, VTXBS_STATES_HOVER), 1);
        }
        m_dlg->show();
        m_drawer.SetHost(m_dlg.get());
        m_drawer.SetVideoSink(m_dlg->VideoArea());
        g_VideoSizeMode.SetLayoutTarget(&m_dlg->LayoutTarget());
    }

    void TearDown() override
    {
        // The live threads go first: they reach the window and the recorder.
        StopStream();
        g_VideoSizeMode.SetLayoutTarget(nullptr);
        m_recording.m_UserRecord.ExitThread();
        m_recording.m_AlarmRecord.ExitResource();
        m_recording.m_UserRecord.ExitResource();
        m_recording.m_SchRecord.ExitResource();
        m_dlg.reset();
        m_recording.m_UserRecord.FreeBuffer();
        g_szSessionID.Clear();
        m_sim.Stop();
    }

    void StartStream()
    {
        AppState &app = m_state.App();
        m_threads.emplace_back([](std::stop_token stop) { Jpeg_TCP_Get_Image_Data_Thread(stop); });
        m_threads.emplace_back([this](std::stop_token stop) {
            ComposeOutlets outlets;
            outlets.feedPreAlarmRing = [this](const uint8_t *jpeg, uint32_t size, uint32_t timeStamp,
                                              uint8_t videoLoss, std::stop_token feedStop) {
                return m_recording.FeedPreAlarmRing(jpeg, size, timeStamp, videoLoss, std::move(feedStop));
            };
            Jpeg_Compose_Image_Data_Thread(stop, outlets);
        });
        m_threads.emplace_back([](std::stop_token stop) { Jpeg_Show_Image_Data_Thread(stop); });
        m_threads.emplace_back([this, &app](std::stop_token stop) { // the kernel-message thread's command 2
            while (auto command = app.m_pKernelMailbox->Take(stop)) {
                if (command->code == Draw_Image_Message)
                    m_drawer.DrawVideoFrame();
                app.m_pKernelMailbox->Done();
            }
        });
        app.h_StartToGetJpegImageEvent->Set();
        ASSERT_TRUE(ProcessEventsUntil([&] { return app.m_dwShownFrames.load() >= 3; }));
    }

    void StopStream()
    {
        AppState &app = m_state.App();
        app.h_EndofGetJpegImageEvent->Set();
        app.h_EndofShowImageEvent->Set();
        m_threads.clear();
    }

    // Lets `n` more frames reach the screen.
    bool Frames(uint32_t n)
    {
        const uint32_t until = m_state.App().m_dwShownFrames.load() + n;
        return ProcessEventsUntil([&] { return m_state.App().m_dwShownFrames.load() >= until; });
    }

    std::vector<std::string> Targets(const std::string &path)
    {
        std::vector<std::string> out;
        for (const devicesim::LoggedRequest &e : m_sim.Log().Entries())
            if (e.path == path)
                out.push_back(e.target);
        return out;
    }

    // The lengths of the pictures the device sent since the last call.
    std::vector<size_t> SentSizes()
    {
        std::istringstream in(m_sim.Control("stream sent"));
        size_t count = 0;
        in >> count;
        std::vector<size_t> sizes;
        std::string entry;
        while (in >> entry)
            sizes.push_back(std::stoul(entry.substr(0, entry.find(':'))));
        m_sim.Control("stream reset");
        return sizes;
    }

    CVtxButton &Control(int id) { return *m_dlg->FindControl(id); }

    devicesim::DeviceSim m_sim;
    test::TempDir m_snapshots;
    test::TempDir m_records;
    test::TempDir m_programFolder;
    test::LiveState m_state{"K3T1"};
    test::RecordingNotifier m_notifier;
    SystemConfig m_config{m_programFolder.Path() + "/"};
    CLocalRecording m_recording{m_config};
    CFrameDrawer m_drawer{g_FrameHeaderParser};
    std::unique_ptr<CVexloDlg> m_dlg;
    std::vector<std::jthread> m_threads;
};

TEST_F(PictureCommands, WithoutAStreamNothingHappens)
{
    for (int id : {1004, 1005}) {
        m_notifier.Clear();
        m_dlg->OnCommand(id);
        EXPECT_EQ(m_notifier.Shown(), std::vector<std::string>{"You should connect the video server first"}) << id;
    }
    EXPECT_EQ(m_state.App().m_bSnapshotRequest.load(), 0);
    EXPECT_FALSE(m_recording.m_UserRecord.IsFileOpen());
    EXPECT_TRUE(m_sim.Log().Entries().empty());
}

TEST_F(PictureCommands, SnapshotWritesTheNextFrameToTheSnapshotFolder)
{
    StartStream();
    m_dlg->OnCommand(1004);
    ASSERT_TRUE(ProcessEventsUntil([&] { return m_state.App().m_bSnapshotRequest.load() == 0; }));
    ASSERT_TRUE(m_drawer.SnapshotWriter().WaitIdle(test::kUntestedWaitMs)); // written on the writer's thread
    const std::vector<std::string> files = FilesIn(m_snapshots.Path(), "");
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(std::filesystem::path(files[0]).extension(), ".jpg");
    const QImage picture(QString::fromStdString(files[0]));
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), QSize(704, 480)); // the field as drawn: doubled
    EXPECT_TRUE(m_notifier.Shown().empty());
}

TEST_F(PictureCommands, RecordTwiceWritesOneManualRecording)
{
    StartStream();
    CVtxButton &record = Control(1005);
    m_dlg->OnCommand(1005);
    EXPECT_EQ(record.State(), 1);
    EXPECT_EQ(record.toolTip(), QStringLiteral("RECORDING"));
    ASSERT_TRUE(ProcessEventsUntil([&] { return m_recording.m_UserRecord.m_bRecording.load() == 1; }));
    ASSERT_TRUE(Frames(10));
    m_dlg->OnCommand(1005);
    EXPECT_EQ(record.State(), 0);
    EXPECT_EQ(record.toolTip(), QStringLiteral("RECORD"));
    ASSERT_TRUE(ProcessEventsUntil([&] { return !m_recording.m_UserRecord.IsFileOpen(); }));

    const std::vector<std::string> files = FilesIn(m_records.Path(), "USER_MJPEG_");
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].substr(files[0].size() - 7), "_UR.qzr");
    const test::QzrFile qzr = test::ReadQzr(test::ReadFileBytes(files[0]));
    EXPECT_TRUE(qzr.errors.empty()) << qzr.errors.front();
    EXPECT_TRUE(qzr.closed);
    ASSERT_GE(qzr.frames.size(), 5u);
    for (const test::QzrFrame &f : qzr.frames) {
        EXPECT_EQ(f.width, 704);
        EXPECT_EQ(f.height, 240);
    }
    const QImage first = QImage::fromData(reinterpret_cast<const uchar *>(qzr.frames[0].jpeg.data()),
                                          static_cast<int>(qzr.frames[0].jpeg.size()));
    EXPECT_EQ(first.size(), QSize(704, 240));
    EXPECT_TRUE(m_notifier.Shown().empty());

    // A record folder that cannot be written: the failure, and no recording.
    m_state.App().m_Setting.m_strRecordPath = m_records / "missing";
    m_dlg->OnCommand(1005);
    EXPECT_EQ(m_notifier.Shown(),
              std::vector<std::string>{"Create record file is failed.Check your directory is correct or not"});
    EXPECT_EQ(record.State(), 0);
    EXPECT_EQ(m_recording.m_UserRecord.m_bRecording.load(), 0);
}

TEST_F(PictureCommands, ResolutionChangesThePictureAndTheWindowFollows)
{
    AppState &app = m_state.App();
    StartStream();
    EXPECT_EQ(app.m_wLayoutMode.load(), 6);
    EXPECT_EQ(m_dlg->size(), ToQRect(LayoutRowOf(6).rcWindow).size());

    m_dlg->OnCommand(1007);
    EXPECT_EQ(app.m_Setting.m_iImageResolution, 1);
    EXPECT_EQ(Control(1007).State(), 1);
    ASSERT_TRUE(ProcessEventsUntil([&] {
        return app.m_wImageWidth.load() == 352 && m_dlg->size() == ToQRect(LayoutRowOf(7).rcWindow).size();
    }));
    EXPECT_EQ(app.m_wLayoutMode.load(), 7);

    m_dlg->OnCommand(1007);
    EXPECT_EQ(app.m_Setting.m_iImageResolution, 0);
    EXPECT_EQ(Control(1007).State(), 0);
    ASSERT_TRUE(ProcessEventsUntil([&] {
        return app.m_wImageWidth.load() == 704 && m_dlg->size() == ToQRect(LayoutRowOf(6).rcWindow).size();
    }));
    EXPECT_EQ(Targets("/Setresolution.cgi"),
              (std::vector<std::string>{"/Setresolution.cgi?Cookie=s1&RES=1", "/Setresolution.cgi?Cookie=s1&RES=0"}));

    // The device does not take it: the index and the button stay.
    std::string error;
    m_sim.Faults().Set("/Setresolution.cgi", *devicesim::ParseFault("status=500", &error));
    m_dlg->OnCommand(1007);
    EXPECT_EQ(app.m_Setting.m_iImageResolution, 0);
    EXPECT_EQ(Control(1007).State(), 0);
    EXPECT_EQ(m_notifier.Shown(), std::vector<std::string>{"Send the change resolution command is failed"});

    // The quarter size is no state of this button: nothing is sent.
    m_sim.Log().Clear();
    app.m_Setting.m_iImageResolution = 2;
    m_dlg->OnCommand(1007);
    EXPECT_EQ(app.m_Setting.m_iImageResolution, 2);
    EXPECT_EQ(Control(1007).State(), 2);
    EXPECT_TRUE(Targets("/Setresolution.cgi").empty());
}

TEST_F(PictureCommands, QualityCyclesAndTheDeviceSendsSmallerPictures)
{
    AppState &app = m_state.App();
    StartStream();
    ASSERT_TRUE(Frames(8));
    const std::vector<size_t> best = SentSizes();
    m_dlg->OnCommand(1008);
    EXPECT_EQ(app.m_Setting.m_iAlarmTriggerQuality, 1);
    EXPECT_EQ(Control(1008).State(), 1);
    m_dlg->OnCommand(1008);
    EXPECT_EQ(app.m_Setting.m_iAlarmTriggerQuality, 2);
    EXPECT_EQ(Control(1008).State(), 2);
    SentSizes(); // pictures that may have been made before the change
    // Eight pictures the device made after it. Shown frames do not count
    // them: a slow build falls behind the stream, and the pictures it shows
    // next may all have been sent before the change.
    std::vector<size_t> smallest;
    ASSERT_TRUE(ProcessEventsUntil([&] {
        const std::vector<size_t> more = SentSizes();
        smallest.insert(smallest.end(), more.begin(), more.end());
        return smallest.size() >= 8;
    }));
    ASSERT_FALSE(best.empty());
    ASSERT_FALSE(smallest.empty());
    const auto mean = [](const std::vector<size_t> &v) { return std::accumulate(v.begin(), v.end(), 0.0) / v.size(); };
    // The median: a picture the simulator had made before the change may still
    // be on its way, and one such picture moves a mean of eight. The generated
    // pictures are mostly flat, so quality 30 makes them only about a fifth
    // smaller than quality 70; an unchanged quality stays near 1.
    std::vector<size_t> sorted = smallest;
    std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
    EXPECT_LT(static_cast<double>(sorted[sorted.size() / 2]), 0.9 * mean(best));

    // Back to the start; without a session id no Cookie is sent.
    g_szSessionID.Clear();
    m_dlg->OnCommand(1008);
    EXPECT_EQ(app.m_Setting.m_iAlarmTriggerQuality, 0);
    EXPECT_EQ(Targets("/Setquality.cgi"), (std::vector<std::string>{"/Setquality.cgi?Cookie=s1&QUA=1",
                                                                     "/Setquality.cgi?Cookie=s1&QUA=2",
                                                                     "/Setquality.cgi?QUA=0"}));

    // Failure: the index and the button stay.
    std::string error;
    m_sim.Faults().Set("/Setquality.cgi", *devicesim::ParseFault("status=500", &error));
    m_dlg->OnCommand(1008);
    EXPECT_EQ(app.m_Setting.m_iAlarmTriggerQuality, 0);
    EXPECT_EQ(Control(1008).State(), 0);
    EXPECT_EQ(m_notifier.Shown(), std::vector<std::string>{"change image quality is failed !!"});
}

TEST_F(PictureCommands, HotPointMarksTheNextFrames)
{
    AppState &app = m_state.App();
    ASSERT_EQ(app.C_ControlD.MakeCurrent(ADF_CHANNEL_DEVICE, 1), 0); // the PTZ slave
    app.m_byHotPointMode = 2;
    StartStream();
    const LtrbRect &video = LayoutRowOf(6).rcVideo;
    app.m_wHotPointX = static_cast<uint16_t>(video.left + 100);
    app.m_wHotPointY = static_cast<uint16_t>(video.top + 50);
    PostPrivateMessage(m_dlg.get(), WM_HOTPOINTCLICK);

    // The marker is drawn into the picture at the click for four frames.
    const VideoSurface *surface = m_dlg->VideoArea();
    const QRgb red = qRgb(255, 0, 0);
    int marked = 0;
    uint32_t lastShown = 0;
    ASSERT_TRUE(ProcessEventsUntil([&] {
        const QImage shown = surface->ShownImage();
        if (!shown.isNull() && shown.pixel(100, 50) == red && app.m_dwShownFrames.load() != lastShown) {
            lastShown = app.m_dwShownFrames.load();
            ++marked;
        }
        return marked > 0 && app.m_wHotPointMarkFrames.load() == 0;
    }));
    EXPECT_EQ(Targets("/RS485Cmd.cgi").size(), 1u);
    EXPECT_EQ(app.m_wHotPointMark[0].load(), 100);
    EXPECT_EQ(app.m_wHotPointMark[1].load(), 50);
    ASSERT_TRUE(Frames(3));
    ASSERT_TRUE(ProcessEventsUntil([&] { return surface->ShownImage().pixel(100, 50) != red; }));
}

} // namespace
