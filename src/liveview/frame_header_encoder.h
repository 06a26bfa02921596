// Writes frame headers in both forms, every optional field at the caller's
// choice. The device simulator sends its stream with it; the tests build their
// streams with it.
#pragma once

#include "liveview/frame_header_parser.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace vexlo {

// The new form's extension block: mark, one unused byte, word E, then one data
// byte for each of E's image-size, R.E.T.R. and camera-mode bits.
struct FrameHeaderExtension {
    uint8_t byMark = kHeaderExtensionMark; // anything else makes the parser skip the block
    uint8_t byUnused = 0;
    uint16_t wExtension = 0;
    uint8_t byImageSize = 0;
    uint8_t byRetrState = 0;
    uint8_t byCameraMode = 0;
};

struct NewHeaderFields {
    uint16_t wVersion = 1;
    uint32_t dwFrameLength = 0; // JPEG bytes behind the header
    // Family C counts the header inside the length field.
    bool bLengthCountsHeader = false;
    // Writes this length field as it is instead (for malformed headers).
    std::optional<uint16_t> wRawLength{};
    uint8_t byChannel = 0;    // 0-15
    uint8_t byStreamMode = 0; // 0-15; 16 goes through the extension
    std::optional<uint16_t> wMotionDetect{};
    std::optional<uint16_t> wEventWord128{};
    std::optional<uint16_t> wEventWord512{};
    std::optional<uint32_t> dwTimeValue{}; // the parser's time stamp is 5 times this
    std::optional<uint32_t> dwPackedDateTime{};
    std::optional<std::array<char, 16>> szText{};
    std::optional<uint8_t> byOption{};
    std::optional<FrameHeaderExtension> extension{};
    uint16_t wOtherFlags = 0; // further F bits that carry no data
};

struct FlagHeaderFields {
    std::optional<uint32_t> dwFrameLength{};
    std::optional<std::array<char, 16>> szText{};
    std::optional<uint8_t> byRetrState{};
    std::optional<uint8_t> byImageSize{};
    std::optional<uint8_t> byOption{};
    std::optional<uint32_t> dwTimeValue{};
    std::optional<uint8_t> byChannel{};
    std::optional<uint16_t> wEventWord128{};
    std::optional<uint16_t> wMotionDetect{};
    std::optional<uint16_t> wEventWord512{};
    bool bNetworkBackup = false;
    std::optional<uint8_t> byStreamMode{};
    bool bVideoLoss = false;
    std::optional<uint32_t> dwPackedDateTime{};
    uint32_t dwOtherFlags = 0; // bits 14-31, which carry no data
};

// The header bytes. The caller keeps a new-form length (with the header, for
// family C) within 16 bits.
std::vector<uint8_t> EncodeRtphNewHeader(const NewHeaderFields &f);
std::vector<uint8_t> EncodeRtphFlagHeader(const FlagHeaderFields &f);

// A 16-byte header text from `text` (cut to 16 bytes, the rest zero).
std::array<char, 16> HeaderText(std::string_view text);

} // namespace vexlo
