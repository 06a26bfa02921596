#include "liveview/stream_framer.h"

#include "core/trace_log.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace vexlo {
namespace {

bool BeginsFFD8(const uint8_t *p)
{
    return p[0] == 0xFF && p[1] == 0xD8;
}

} // namespace

StreamFramer::StreamFramer(CFrameHeaderParser &parser, std::atomic<uint32_t> &receivedBytes)
    : m_parser(parser), m_dwReceivedBytes(receivedBytes)
{
}

int StreamFramer::Read(IStreamReader &reader)
{
    const size_t have = m_carry;
    if (have > 0)
        std::memcpy(m_ReceiveBuffer, m_CarryBuffer, have);
    // A full carry leaves no room for a receive: that ends the stream.
    const size_t room = kStreamReadSize - have;
    const int got = room > 0 ? reader.Receive(m_ReceiveBuffer + have, room) : -1;
    if (got <= 0)
        return -1;
    m_carry = 0;
    return static_cast<int>(have) + got;
}

void StreamFramer::KeepAsCarry(const uint8_t *bytes, size_t count)
{
    std::memmove(m_CarryBuffer, bytes, count);
    m_carry = count;
}

FramerResult StreamFramer::NextFrame(IStreamReader &reader, std::span<uint8_t> slot, RTPH_Struct &record,
                                     uint32_t &frameLength)
{
    uint8_t *const rb = m_ReceiveBuffer;
    // Keeps the whole read for the next one, which completes it. Only a full
    // read cannot grow.
    auto needMore = [this, rb](size_t n) {
        KeepAsCarry(rb, n);
        return n < kStreamReadSize;
    };

    // Header phase: until a picture has begun.
    for (;;) {
        record = {};
        frameLength = 0;
        const int got = Read(reader);
        if (got < 0)
            return FramerResult::HeaderReceiveFailed;
        const size_t n = static_cast<size_t>(got);

        if (m_bResync) {
            // Skip through the next end-of-picture marker; the bytes behind it
            // begin the next header.
            for (size_t i = 0; i + 1 < n; ++i) {
                if (rb[i] == 0xFF && rb[i + 1] == 0xD9) {
                    m_bResync = false;
                    KeepAsCarry(rb + i + 2, n - i - 2);
                    break;
                }
            }
            // A marker cut by the end of the read: its FF goes in front of the
            // next read.
            if (m_bResync && rb[n - 1] == 0xFF)
                KeepAsCarry(rb + n - 1, 1);
            continue;
        }

        const DecodedFrameHeader header = m_parser.Decode(rb, n);
        if (header.result == HeaderParse::Incomplete) {
            if (!needMore(n))
                return FramerResult::HeaderLongerThanRead;
            continue;
        }
        if (header.result == HeaderParse::Ok && header.record.dwFrameLength > 0) {
            // A picture is judged on its first four bytes: wait for them while
            // they may still begin FF D8 FF DB.
            const size_t rest = n - header.headerLength;
            const uint8_t *payload = rb + header.headerLength;
            if (rest < 2 || (rest < 4 && BeginsFFD8(payload))) {
                if (!needMore(n))
                    return FramerResult::HeaderLongerThanRead;
                continue;
            }
        }

        // A rejected header leaves the header length of the last accepted one.
        m_parser.Apply(header, m_headerLength, record);
        if (n < m_headerLength) {
            if (!needMore(n))
                return FramerResult::HeaderLongerThanRead;
            continue;
        }
        const size_t rest = n - m_headerLength;
        const uint8_t *payload = rb + m_headerLength;
        if (rest == 0)
            continue;
        if (rest >= 2 && !BeginsFFD8(payload)) {
            m_bResync = true;
            m_carry = 0;
            continue;
        }
        if (record.dwFrameLength == 0) {
            // No picture behind this header: its bytes begin the next header.
            KeepAsCarry(payload, rest);
            continue;
        }

        std::memcpy(slot.data(), payload, rest);
        size_t bytesInSlot = rest;
        m_dwReceivedBytes.fetch_add(static_cast<uint32_t>(n), std::memory_order_relaxed);
        if (rest < 4 || !IsJpegStart(slot.data()))
            continue; // not a picture we decode: dropped, nothing carried
        frameLength = record.dwFrameLength;
        if (frameLength > slot.size()) {
            DebugTraceLine("Jpeg_TCP_Get_Image_Data_Thread: frame of " + std::to_string(frameLength) +
                           " bytes is longer than a socket slot, skipped");
            KeepAsCarry(payload, rest);
            m_bResync = true;
            frameLength = 0;
            continue;
        }

        // Tail phase.
        if (bytesInSlot >= frameLength) {
            KeepAsCarry(payload + frameLength, bytesInSlot - frameLength);
            return FramerResult::Frame;
        }
        for (;;) {
            const int tail = reader.Receive(rb, kStreamReadSize);
            if (tail <= 0)
                return FramerResult::TailReceiveFailed;
            const size_t count = static_cast<size_t>(tail);
            const size_t take = std::min(count, frameLength - bytesInSlot);
            std::memcpy(slot.data() + bytesInSlot, rb, take);
            bytesInSlot += take;
            m_dwReceivedBytes.fetch_add(static_cast<uint32_t>(count), std::memory_order_relaxed);
            if (bytesInSlot >= frameLength) {
                KeepAsCarry(rb + take, count - take);
                return FramerResult::Frame;
            }
        }
    }
}

} // namespace vexlo
