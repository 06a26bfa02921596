// Cuts the live byte stream into frames: a frame header, then one JPEG picture.
// A pure state machine over a reader, so that tests decide where every network
// read ends; the receive thread runs it over its socket.
//
// A network read may end anywhere: a header cut by the end of a read is kept and
// completed by the next read, and so is a header whose picture has not begun
// yet. A picture is accepted only when it begins FF D8 FF DB. Input that does
// not begin FF D8 behind a header is skipped up to and including the next
// FF D9, and the header behind that is parsed. A picture longer than the socket
// slot is never written past the slot: it is skipped the same way.
#pragma once

#include "liveview/frame_header_parser.h"
#include "liveview/rtph.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>

namespace vexlo {

inline constexpr size_t kSocketSlotSize = 102400; // one socket slot: JPEG bytes of one frame
inline constexpr size_t kStreamReadSize = 1400;   // one network read

class IStreamReader {
public:
    virtual ~IStreamReader() = default;
    // Receives 1 to `capacity` bytes into `buffer`, or gives -1 (time-out, error,
    // closed connection, or a wait ended by a stop). Never 0.
    virtual int Receive(uint8_t *buffer, size_t capacity) = 0;
};

enum class FramerResult {
    Frame,                // a picture sits at the start of the slot
    HeaderReceiveFailed,  // a receive of the header phase gave -1
    HeaderLongerThanRead, // a full read still holds no complete header
    TailReceiveFailed,    // a receive of the tail phase gave -1
};

class StreamFramer {
public:
    // `receivedBytes` (AppState::m_dwReceivedBytes) gets every read's count added.
    StreamFramer(CFrameHeaderParser &parser, std::atomic<uint32_t> &receivedBytes);

    // Reads until one picture is complete: its `frameLength` JPEG bytes at the
    // start of `slot` (which holds at least kSocketSlotSize bytes), its header's
    // record in `record`. Bytes read past the picture are kept for the next call.
    FramerResult NextFrame(IStreamReader &reader, std::span<uint8_t> slot, RTPH_Struct &record,
                           uint32_t &frameLength);

    // Bytes kept for the next header (tests).
    size_t CarryCount() const { return m_carry; }
    bool InResync() const { return m_bResync; }

private:
    // The carried bytes first, then one receive behind them.
    int Read(IStreamReader &reader);
    void KeepAsCarry(const uint8_t *bytes, size_t count);

    CFrameHeaderParser &m_parser;
    std::atomic<uint32_t> &m_dwReceivedBytes;
    // One read plus room behind it, so a header parse never reads past the buffer.
    uint8_t m_ReceiveBuffer[kStreamReadSize + 64] = {};
    uint8_t m_CarryBuffer[kStreamReadSize] = {};
    size_t m_carry = 0;
    bool m_bResync = false;
    // The last accepted header's length; a rejected header leaves it as it is.
    uint32_t m_headerLength = 0;
};

} // namespace vexlo
