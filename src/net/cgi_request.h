// The device's CGI commands by number, and the request target built from a
// command and its key=value pairs: the path, then "?k1=v1", then "&k=v" for
// every further pair, byte for byte (no percent-encoding: how the device would
// decode is unknown).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vexlo {

inline constexpr int kCgiCommandCount = 40;

struct CgiCommandRow {
    uint32_t number; // equals the row index
    const char *path;
};

// Paths exactly as the device spells them.
extern const std::array<CgiCommandRow, kCgiCommandCount> CgiCommandTable;

// Names of the rows, for the senders.
enum CgiCommandNumber : uint8_t {
    kCgiLogin = 0,
    kCgiGetvideo = 1,
    kCgiSetChannel = 2,
    kCgiSetresolution = 3,
    kCgiSetquality = 4,
    kCgiSetbrcssa = 5,
    kCgiGetSysCfg = 6,
    kCgiPeriodcommand = 7,
    kCgiSetSysCfg = 8,
    kCgiUpgradeFW = 9,
    kCgiGetOnlineUser = 10,
    kCgiRS485Cmd = 11,
    kCgiSetTrune = 12,
    kCgiReboot = 13,
    kCgiGetdeviceinfo = 14,
    kCgiGetlog = 15,
    kCgiSetRetr = 16,
    kCgiGetDvrHDD = 17,
    kCgiNetworkBk = 18,
    kCgiPTZReset = 19,
    kCgiGetColor = 20,
    kCgiSetColor = 21,
    kCgiSyncTime = 22,
    kCgiGetSearchList = 23,
    kCgiGetVersion = 24,
    kCgiCancelNB = 25,
    kCgiGetVersion2 = 26, // same path as 24; not sent
    kCgiGetDvrName = 27,
    kCgiGetDefaultLang = 28,
    kCgiGetIndexLang = 29,
    kCgiOV9653Zoom = 30,
    kCgiOV9653Rotate = 31,
    kCgiClearLog = 32,
    kCgiGetDvrDate = 33,
    kCgiSetDvrDate = 34,
    kCgiGetRecordSetting = 35,
    kCgiSetRecordSetting = 36,
    kCgiCancelUPFW = 37,
    kCgiSetBuzzer = 38,
    kCgiSearchPlayBack = 39,
};

// True when `text` may stand in a request line as a key or a value: no control
// byte, DEL or blank, and none of "&", "#", "%", "?". Input dialogs check user
// texts with it before anything is sent, and show their own message.
bool IsRequestLineText(std::string_view text);

class CgiRequest {
public:
    // A number above 39 gives an invalid request: its text is empty and every
    // send of it fails.
    explicit CgiRequest(uint8_t command);

    // 1, or 0 when the key or the value fails IsRequestLineText; a refused pair
    // makes the request invalid until Reset.
    int AddParam(std::string_view key, std::string_view value);
    int AddIntParam(std::string_view key, int32_t value);
    // The bare path again, no pairs; 1.
    int Reset();

    bool IsValid() const { return m_bValid; }
    // The request target; empty when the request is invalid.
    const char *GetRequestBuffer() const { return m_bValid ? m_strRequest.c_str() : ""; }
    int GetRequestLength() const { return m_bValid ? static_cast<int>(m_strRequest.size()) : 0; }
    uint8_t GetCommand() const { return m_byCommand; }
    uint16_t GetParamCount() const { return m_wParamCount; }

private:
    std::string m_strRequest;
    uint16_t m_wParamCount = 0;
    uint8_t m_byCommand;
    bool m_bValid = true;
};

} // namespace vexlo
