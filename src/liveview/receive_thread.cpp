#include "liveview/receive_thread.h"

#include "core/app_state.h"
#include "core/helpers.h"
#include "core/kernel_mailbox.h"
#include "core/trace_log.h"
#include "liveview/image_threads.h"
#include "liveview/parser_effects.h"
#include "liveview/stream_framer.h"
#include "net/blocking_socket.h"
#include "net/cgi_channel.h"
#include "net/cgi_request.h"
#include "platform/sync.h"
#include "platform/tick.h"
#include "platform/timings.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <type_traits>
#include <vector>

namespace vexlo {

CFrameHeaderParser g_FrameHeaderParser(&g_ParserEffects);

static_assert(std::is_trivially_copyable_v<RTPH_Struct>);
static_assert(sizeof(RTPH_Struct) <= kFrameRecordBytes);
static_assert(kSocketSlotSize == kSocketSlotBytes);

void StoreFrameRecord(AppState &app, uint16_t index, const RTPH_Struct &record)
{
    std::memcpy(app.m_pFrameRecordRing.get() + size_t{index} * kFrameRecordBytes, &record, sizeof record);
}

RTPH_Struct LoadFrameRecord(const AppState &app, uint16_t index)
{
    RTPH_Struct record;
    std::memcpy(&record, app.m_pFrameRecordRing.get() + size_t{index} * kFrameRecordBytes, sizeof record);
    return record;
}

std::string BuildStreamRequest(std::string_view sessionId, std::string_view localAddress)
{
    // "Cookie=" goes with the request even when there is no session id yet.
    CgiRequest request(kCgiGetvideo);
    if (!request.AddParam("Cookie", sessionId))
        return {};
    return BuildRequestHeader(request.GetRequestBuffer(), std::nullopt, localAddress);
}

namespace {

// The connection-log lines of the stream's failures.
constexpr std::string_view kConnectFailed = "sClient.Connect failed";
constexpr std::string_view kWriteFailed = "sClient.Write failed";
constexpr std::string_view kSlotWaitTimeout = "dwResult == WAIT_TIMEOUT Get_Image_TimeOut_Message";
constexpr std::string_view kHeaderReceiveFailed = "if (RtpRecvLength == SOCKET_ERROR)";
constexpr std::string_view kHeaderLongerThanRead = "iReceiveLength <= 0";
constexpr std::string_view kTailReceiveFailed = "RtpRecvLength == SOCKET_ERROR";

// The framer reads at most one network read's worth at a time. The socket is
// read in large receives that take whatever has arrived (a whole picture as a
// rule), and the framer's reads are served from them: one wait and one receive
// per picture instead of one of each per 1,400 bytes.
class SocketReader final : public IStreamReader {
public:
    explicit SocketReader(CBlockingSocket &socket) : m_socket(socket), m_staging(kStagingBytes) {}
    int Receive(uint8_t *buffer, size_t capacity) override
    {
        if (!WaitForBytes())
            return -1;
        const size_t take = std::min(capacity, m_end - m_begin);
        std::memcpy(buffer, m_staging.data() + m_begin, take);
        m_begin += take;
        return static_cast<int>(take);
    }

    // Waits until bytes have arrived (the stream's receive time-out as the
    // deadline) and takes them in, unless some are still held. False on a
    // time-out, an error, a closed connection or a stop; the failure is kept,
    // so the framer's next read gives -1 at once and reports it in its phase.
    bool WaitForBytes()
    {
        if (m_begin != m_end)
            return true;
        if (m_failed)
            return false;
        const int got = m_socket.Receive(m_staging.data(), static_cast<int>(m_staging.size()),
                                         Ms(Timing::StreamReceiveTimeout));
        if (got <= 0) {
            m_failed = true;
            return false;
        }
        m_begin = 0;
        m_end = static_cast<size_t>(got);
        return true;
    }

private:
    static constexpr size_t kStagingBytes = 64 * 1024;
    CBlockingSocket &m_socket;
    std::vector<uint8_t> m_staging;
    size_t m_begin = 0;
    size_t m_end = 0;
    bool m_failed = false;
};

class ReceiveSession {
public:
    // With `composer`, each picture is drawn on this thread while a drawer is
    // there, instead of being handed to the compose thread.
    ReceiveSession(AppState &app, std::stop_token stop, CPictureComposer *composer)
        : m_app(app), m_stop(std::move(stop)), m_composer(composer)
    {
    }
    ~ReceiveSession() { CloseSocket(); }

    void Run();

private:
    bool Connect();
    bool SendRequest();
    void FrameLoop();
    void CloseSocket();
    void ClearFlags();
    // A failure of the stream: closes, logs, hands kernel command 1. A stop
    // that the client asked for ends quietly instead.
    void Fail(std::string_view line, bool clearFlags);
    void EndQuietly();

    AppState &m_app;
    std::stop_token m_stop;
    CPictureComposer *m_composer;
    CBlockingSocket m_socket;
};

void ReceiveSession::CloseSocket()
{
    try {
        m_socket.Close();
    } catch (const CBlockingSocketException &) {
    }
    m_socket.CloseNoThrow();
}

void ReceiveSession::ClearFlags()
{
    m_app.m_bStreamSession = 0;
    m_app.m_bStreamReceiving = 0;
}

void ReceiveSession::EndQuietly()
{
    ClearFlags();
    CloseSocket();
}

void ReceiveSession::Fail(std::string_view line, bool clearFlags)
{
    CloseSocket();
    if (m_stop.stop_requested()) {
        EndQuietly();
        return;
    }
    if (clearFlags)
        ClearFlags();
    AppendTraceLog(line);
    if (m_app.m_pKernelMailbox)
        m_app.m_pKernelMailbox->Post(Get_Image_TimeOut_Message, {}, m_stop);
}

bool ReceiveSession::Connect()
{
    std::string address;
    uint16_t port = 0;
    {
        std::lock_guard lock(DeviceAddressMutex());
        address = m_app.m_Setting.m_strDeviceAddress;
        port = m_app.m_Setting.m_wWebPort;
    }
    try {
        m_socket.Create(SocketType::Stream);
        m_socket.SetStopToken(m_stop);
        if (address.empty())
            throw CBlockingSocketException("Connect");
        const SocketAddress target = IsDottedAddress(address) == 2 ? SocketAddress(address.c_str(), port)
                                                                    : CBlockingSocket::GetHostByName(address, port);
        m_socket.Connect(target);
    } catch (const CBlockingSocketException &) {
        Fail(kConnectFailed, true);
        return false;
    }
    return true;
}

bool ReceiveSession::SendRequest()
{
    const std::string request = BuildStreamRequest(g_szSessionID.Get(), g_strLocalAddress.Get());
    try {
        if (request.empty())
            throw CBlockingSocketException("Send");
        m_socket.SendAll(request.data(), static_cast<int>(request.size()), Ms(Timing::StreamSendTimeout));
    } catch (const CBlockingSocketException &) {
        Fail(kWriteFailed, true);
        return false;
    }
    return true;
}

void ReceiveSession::FrameLoop()
{
    StreamFramer framer(g_FrameHeaderParser, m_app.m_dwReceivedBytes);
    SocketReader reader(m_socket);
    for (;;) {
        // A reset request (disconnect, life time used up): leave and say so.
        if (m_app.h_NotifyGetJPEGImageThreadResetEvent->Wait(0) == WaitResult::Signalled) {
            EndQuietly();
            m_app.h_FeedBackForNotifyResetEvent->Set();
            return;
        }

        // A free slot, with the session's stop event listed second.
        const WaitAnyResult slot = WaitAny({m_app.h_SocketBufferSem.get(), m_app.h_EndofGetJpegImageEvent.get()},
                                           Ms(Timing::StreamSlotWait), m_stop);
        if (slot.result == WaitResult::Timeout) {
            Fail(kSlotWaitTimeout, true);
            return;
        }
        if (slot.result != WaitResult::Signalled || slot.index != 0) {
            EndQuietly(); // the session is being torn down
            return;
        }

        if (!m_app.m_bStreamReceiving.load())
            m_app.m_bStreamReceiving = 1;
        if (!m_app.m_bStreamRunning.load())
            m_app.m_bStreamRunning = 1;
        const uint16_t index = m_app.m_wSocketWriteIndex;
        RTPH_Struct record;
        uint32_t frameLength = 0;
        const FramerResult result = framer.NextFrame(
            reader, std::span<uint8_t>(m_app.m_pSocketBuffer.get() + size_t{index} * kSocketSlotBytes, kSocketSlotBytes),
            record, frameLength);
        switch (result) {
        case FramerResult::Frame:
            break;
        case FramerResult::HeaderReceiveFailed:
            Fail(kHeaderReceiveFailed, false);
            return;
        case FramerResult::HeaderLongerThanRead:
            Fail(kHeaderLongerThanRead, false);
            return;
        case FramerResult::TailReceiveFailed:
            Fail(kTailReceiveFailed, false);
            return;
        }
        const uint8_t *const picture = m_app.m_pSocketBuffer.get() + size_t{index} * kSocketSlotBytes;
        const uint32_t length =
            record.bVideoLoss != 0 ? 0 : std::min<uint32_t>(record.dwFrameLength, kSocketSlotBytes);
        if (m_composer && m_composer->ComposeAndDraw(record, picture, length, m_stop)) {
            // Drawn here from the slot, which was this thread's own all along.
            m_app.h_SocketBufferSem->Release(1);
        } else {
            StoreFrameRecord(m_app, index, record);
            m_app.m_wSocketWriteIndex = static_cast<uint16_t>((index + 1) % m_app.m_wSocketBufferCount);
            m_app.h_SocketBufferRelSem->Release(1);
        }
        // The next picture's bytes are waited for before its slot: by the time
        // they come, the compose thread has long given the slot back, so the
        // thread wakes once per picture (on the socket) and never sleeps on
        // the slot while the compose thread copies. A failure here is reported
        // by the framer's next read, in its phase.
        reader.WaitForBytes();
    }
}

void ReceiveSession::Run()
{
    AppendTraceLog("Got start event");
    m_app.m_bStreamSession = 1;
    m_app.h_NotifyGetJPEGImageThreadResetEvent->ResetEvent();
    m_app.h_Process_Reply_TerminateEvent->ResetEvent();
    m_app.h_StartToShowImageEvent->Set();
    m_app.m_dwStatusTick = TickCount();
    m_app.m_dwReceivedBytes = 0;
    m_app.m_dwShownFrames = 0;
    m_app.m_dwStatusFrames = 0;

    if (!Connect() || !SendRequest())
        return;
    // The device answers with the frame stream itself, without a reply header.
    FrameLoop();
}

} // namespace

namespace {

void RunReceiveThread(std::stop_token stop, CPictureComposer *composer)
{
    AppState *app = g_lpApp;
    if (!app || !app->h_StartToGetJpegImageEvent)
        return;
    if (app->h_StartToGetJpegImageEvent->Wait(kInfinite, stop) != WaitResult::Signalled)
        return;
    ReceiveSession(*app, std::move(stop), composer).Run();
}

} // namespace

void Jpeg_TCP_Get_Image_Data_Thread(std::stop_token stop)
{
    RunReceiveThread(std::move(stop), nullptr);
}

void Jpeg_TCP_Get_And_Draw_Image_Thread(std::stop_token stop, const ComposeOutlets &outlets)
{
    CPictureComposer composer(outlets);
    RunReceiveThread(std::move(stop), &composer);
}

} // namespace vexlo
