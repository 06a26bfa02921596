// The receive thread against a scripted device on a loopback socket: the
// request bytes, frames into the socket slots, the failure table with its
// connection-log lines and kernel command 1, and the stops that end quietly.
#include "core/app_state.h"
#include "core/kernel_mailbox.h"
#include "core/trace_log.h"
#include "liveview/frame_header_encoder.h"
#include "liveview/receive_thread.h"
#include "liveview/stream_framer.h"
#include "net/cgi_channel.h"
#include "net/loopback.h"
#include "platform/thread.h"
#include "platform/timings.h"
#include "liveview/picture_bytes.h"
#include "liveview/receive_harness.h"
#include "support/temp_dir.h"
#include "support/time_scale.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

using namespace vexlo;
using namespace std::chrono_literals;
using test::Harness;

namespace {

using Bytes = std::vector<uint8_t>;

// PictureBytes writes indices 0-3 and size - 2, so size must be at least 4.
Bytes Picture(size_t size, uint8_t seed)
{
    return test::PictureBytes(size, seed);
}

Bytes Frame(const Bytes &jpeg, uint8_t channel)
{
    // The channel goes into both the time value and the stream mode. The first test expects the
    // slot record's dwTimeStamp to come back as five times that value.
    Bytes out = EncodeRtphFlagHeader(
        {.dwFrameLength = static_cast<uint32_t>(jpeg.size()), .dwTimeValue = channel, .byStreamMode = channel});
    out.insert(out.end(), jpeg.begin(), jpeg.end());
    return out;
}

bool SendAllTo(int fd, const Bytes &bytes)
{
    size_t sent = 0;
    while (sent < bytes.size()) {
        // Loops because send may write only part of the buffer. MSG_NOSIGNAL makes writing to a
        // closed client return an error instead of raising SIGPIPE in the test process.
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        // A zero or negative result stops the loop, so a client that has gone away reports false
        // rather than spinning.
        if (n <= 0)
            return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

// One connection: reads the request to its blank line, then runs the script.
class ScriptedDevice {
public:
    using Script = std::function<void(int fd, std::stop_token stop)>;

    // Accepts exactly one connection. The 20 ms poll lets a stop request end the wait when no
    // client ever connects.
    void Start(Script script)
    {
        m_thread = std::jthread([this, script = std::move(script)](std::stop_token stop) {
            pollfd p{m_listener.Fd(), POLLIN, 0};
            while (!stop.stop_requested() && ::poll(&p, 1, 20) == 0) {
            }
            // Stopped before any connection arrived: returns without accepting, so the script
            // never runs.
            if (stop.stop_requested())
                return;
            const int fd = m_listener.Accept();
            std::string request;
            char c;
            // Reads one byte at a time, so nothing past the blank line is consumed; a client that
            // closes early leaves a partial request.
            while (request.find("\r\n\r\n") == std::string::npos && ::recv(fd, &c, 1, 0) == 1)
                request += c;
            {
                // The test thread reads the request through Request() while this thread writes it,
                // hence the lock.
                std::lock_guard lock(m_mutex);
                m_strRequest = request;
            }
            // When the script returns the socket is closed, which the receive thread sees as the
            // device ending the stream.
            script(fd, stop);
            ::close(fd);
        });
    }
    uint16_t Port() const { return m_listener.Port(); }
    std::string Request()
    {
        std::lock_guard lock(m_mutex);
        return m_strRequest;
    }
    void Stop()
    {
        m_thread.request_stop();
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    // Members are destroyed in reverse order, so the thread is joined before the mutex and the
    // listener it uses go away.
    test::LoopbackListener m_listener;
    std::mutex m_mutex;
    std::string m_strRequest;
    std::jthread m_thread;
};

// Sends frames back to back until the client goes away or the test ends.
ScriptedDevice::Script EndlessFrames(std::chrono::milliseconds pause = 2ms)
{
    return [pause](int fd, std::stop_token stop) {
        // The counter is 8 bits and wraps after 255, so picture sizes cycle from 2000 to 2255 and
        // channels cycle through 0-15. The loop ends when a send fails because the client left.
        for (uint8_t i = 0; !stop.stop_requested(); ++i) {
            if (!SendAllTo(fd, Frame(Picture(2000 + i, i), i % 16)))
                return;
            std::this_thread::sleep_for(pause);
        }
    };
}

TEST(ReceiveThread, RequestBytesAndFramesIntoTheSlots)
{
    ScriptedDevice device;
    Harness h(device.Port());
    std::vector<Bytes> pictures;
    Bytes stream;
    // Picture sizes run 300, 1297, ... up to 300 + 997 * 19 = 19243 bytes, all sent in one burst.
    for (uint8_t i = 0; i < 20; ++i) {
        pictures.push_back(Picture(300 + 997 * i, i));
        const Bytes f = Frame(pictures.back(), i % 16);
        stream.insert(stream.end(), f.begin(), f.end());
    }
    device.Start([stream](int fd, std::stop_token stop) {
        SendAllTo(fd, stream);
        // Keeps the connection open after the burst, so the last frame is left waiting rather than
        // failed.
        while (!stop.stop_requested())
            std::this_thread::sleep_for(5ms);
    });
    h.StartThread();

    for (size_t i = 0; i + 1 < pictures.size(); ++i) { // the last waits for bytes behind it
        SCOPED_TRACE(i);
        Bytes picture;
        RTPH_Struct record;
        ASSERT_TRUE(h.TakeFrame(picture, record));
        EXPECT_TRUE(picture == pictures[i]);
        EXPECT_EQ(record.byStreamMode, i % 16);
        EXPECT_EQ(record.dwTimeStamp, (i % 16) * 5u);
    }
    // The cookie is the session ID the harness set, and Host is the local address it set, not the
    // device address.
    EXPECT_EQ(device.Request(), "GET /Getvideo.cgi?Cookie=S1d2Ab HTTP/1.1\r\n"
                                  "Accept: */* \r\n"
                                  "Accept-Language: zh-tw\r\n"
                                  "Accept-Encoding: gzip, deflate\r\n"
                                  "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1; .NET CLR 1.1.4322)\r\n"
                                  "Host: 127.0.0.9\r\n"
                                  "Connection: Keep-Alive\r\n"
                                  "\r\n");
    EXPECT_EQ(h.app.m_bStreamSession.load(), 1);
    EXPECT_EQ(h.app.m_bStreamReceiving.load(), 1);
    EXPECT_EQ(h.app.m_bStreamRunning.load(), 1);
    EXPECT_TRUE(h.app.h_StartToShowImageEvent->IsSet());
    EXPECT_GT(h.app.m_dwReceivedBytes.load(), 0u);
    // With no failure, the connection log holds only the start line.
    EXPECT_EQ(h.TraceLog(), "Got start event\r\n");
}

TEST(StreamRequest, CookieEvenWithoutSessionAndRefusedSessionText)
{
    // An empty session still yields "Cookie=" with nothing after it.
    EXPECT_EQ(BuildStreamRequest("", "10.0.0.2").substr(0, 41), "GET /Getvideo.cgi?Cookie= HTTP/1.1\r\nAccep");
    // A session ID holding CR LF would inject a header line; the builder returns an empty request
    // instead.
    EXPECT_EQ(BuildStreamRequest("a\r\nX: y", "10.0.0.2"), "");
}

// Holds the connection open without sending until the test stops the device.
void Silent(int, std::stop_token stop)
{
    while (!stop.stop_requested())
        std::this_thread::sleep_for(5ms);
}

// Every failure of the table: its line after "Got start event", kernel command
// 1, and whether the stream flags were cleared. The waits are the system's own
// where the device ends the stream; short where a wait is meant to run out.
TEST(ReceiveThread, FailuresHandKernelCommandOneWithTheirLine)
{
    // receiveWaitMs of 0 keeps the system's receive time-out. flagsCleared says whether
    // m_bStreamSession ends at 0 (connect refused, slot wait) or stays 1.
    struct Case {
        const char *name;
        uint32_t receiveWaitMs; // 0: the system's own
        std::function<void(Harness &, ScriptedDevice &)> arrange;
        const char *line;
        bool flagsCleared;
        bool slotWaitRunsOut = false; // the first frame comes within the system's waits
    } cases[] = {
        {"connect refused", 0,
            [](Harness &h, ScriptedDevice &) {
                // The listener is a temporary destroyed at the end of this statement, so nothing
                // listens on the port it reported.
                h.app.m_Setting.m_wWebPort = test::LoopbackListener().Port();
            },
            "sClient.Connect failed", true},
        {"device closes mid-picture", 0,
            [](Harness &, ScriptedDevice &device) {
                device.Start([](int fd, std::stop_token) {
                    const Bytes frame = Frame(Picture(5000, 1), 1);
                    // Sends 3000 of the header-plus-5000 picture bytes and then closes, cutting
                    // the stream inside the picture.
                    SendAllTo(fd, Bytes(frame.begin(), frame.begin() + 3000));
                });
            },
            "RtpRecvLength == SOCKET_ERROR", false},
        {"device closes between frames", 0,
            [](Harness &h, ScriptedDevice &device) {
                // With two free slots the thread needs no slot wait for the second frame, so its
                // next header read meets the closed socket.
                h.app.h_SocketBufferSem = std::make_unique<Semaphore>(2, 2); // no slot wait for the second
                device.Start([](int fd, std::stop_token) { SendAllTo(fd, Frame(Picture(500, 1), 1)); });
            },
            "if (RtpRecvLength == SOCKET_ERROR)", false},
        {"device silent past the receive time-out", 200,
            [](Harness &, ScriptedDevice &device) { device.Start(Silent); },
            "if (RtpRecvLength == SOCKET_ERROR)", false},
        {"no free slot within the slot wait", 0,
            [](Harness &, ScriptedDevice &device) { device.Start(EndlessFrames()); },
            "dwResult == WAIT_TIMEOUT Get_Image_TimeOut_Message", true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Both ScopedTiming objects put their setting back when each case ends.
        const test::ScopedTiming receiveWait(Timing::StreamReceiveTimeout, c.receiveWaitMs);
        // Starts at the system's slot wait; the case restores it even after the 500 ms override
        // set inside TakeFrame.
        const test::ScopedTiming slotWait(Timing::StreamSlotWait, 0); // given back after the case
        ScriptedDevice device;
        Harness h(device.Port());
        c.arrange(h, device);
        h.StartThread();
        if (c.slotWaitRunsOut) {
            // The system's slot wait while the test takes the first frame,
            // then one of 500 ms for the slot behind it.
            Bytes picture;
            RTPH_Struct record;
            // The override is set before the slot is freed, so the slot wait for the next frame
            // uses 500 ms. The test never takes that frame, so the wait runs out.
            ASSERT_TRUE(h.TakeFrame(picture, record, [] { SetTimingOverride(Timing::StreamSlotWait, 500); }));
        }
        ASSERT_TRUE(h.WaitFinished());
        // Each failure hands the kernel thread exactly one command, Get_Image_TimeOut_Message, and
        // nothing else.
        EXPECT_EQ(h.KernelCommands(), std::vector<int32_t>{Get_Image_TimeOut_Message});
        EXPECT_EQ(h.TraceLog(), std::string("Got start event\r\n") + c.line + "\r\n");
        EXPECT_EQ(h.app.m_bStreamSession.load(), c.flagsCleared ? 0 : 1);
        // A failure never sets the left event; only a requested reset does.
        EXPECT_FALSE(h.app.h_FeedBackForNotifyResetEvent->IsSet());
    }
}

// Stops that the client asks for end the thread without a re-login.
TEST(ReceiveThread, ResetRequestEndsTheThreadAndSetsItsLeftEvent)
{
    ScriptedDevice device;
    Harness h(device.Port());
    device.Start(EndlessFrames());
    h.StartThread();
    Bytes picture;
    RTPH_Struct record;
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(h.TakeFrame(picture, record));
    // Three frames are taken first, so the reset arrives while frames are flowing.
    ASSERT_TRUE(h.ResetAndWaitLeft());
    // A requested reset hands the kernel thread no command, logs nothing past the start line, and
    // clears both stream flags.
    EXPECT_TRUE(h.KernelCommands().empty());
    EXPECT_EQ(h.TraceLog(), "Got start event\r\n");
    EXPECT_EQ(h.app.m_bStreamSession.load(), 0);
    EXPECT_EQ(h.app.m_bStreamReceiving.load(), 0);
}

TEST(ReceiveThread, SessionStopEventEndsQuietly)
{
    ScriptedDevice device;
    Harness h(device.Port());
    device.Start(EndlessFrames());
    h.StartThread();
    Bytes picture;
    RTPH_Struct record;
    ASSERT_TRUE(h.TakeFrame(picture, record));
    // Set while the device keeps sending, after one frame has been taken.
    h.app.h_EndofGetJpegImageEvent->Set();
    ASSERT_TRUE(h.WaitFinished());
    EXPECT_TRUE(h.KernelCommands().empty());
    EXPECT_EQ(h.TraceLog(), "Got start event\r\n");
    EXPECT_EQ(h.app.m_bStreamSession.load(), 0);
}

TEST(ReceiveThread, ThreadStopEndsAReceiveWaitQuietly)
{
    ScriptedDevice device;
    // With no value, the receive wait is one that only the thread stop can end.
    const test::ScopedTiming receiveWait(Timing::StreamReceiveTimeout); // a receive only the stop ends
    Harness h(device.Port());
    device.Start(Silent);
    h.StartThread();
    // The device records the request only once the thread has connected and sent it, so after this
    // loop the thread is in, or heading into, its receive.
    while (device.Request().empty())
        std::this_thread::sleep_for(5ms);
    bool late = false;
    // The callback runs only when the thread has not ended within kAtOnceBoundMs.
    h.receive.Stop(static_cast<uint32_t>(test::kAtOnceBoundMs), [&late](std::string_view, uint32_t) { late = true; });
    EXPECT_FALSE(late) << "the stop must end the receive wait";
    EXPECT_TRUE(h.KernelCommands().empty());
    EXPECT_EQ(h.TraceLog(), "Got start event\r\n");
}

} // namespace
