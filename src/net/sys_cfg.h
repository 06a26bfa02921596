// Reading and writing the device's system configuration, one named section at a
// time (/GetSysCfg.cgi, /SetSysCfg.cgi), or the whole configuration at once
// ("ALL"), which is unpacked into the section copies of the state object.
#pragma once

#include "core/helpers.h"
#include "core/sys_cfg_copies.h"
#include "net/cgi_request.h"

#include <array>
#include <cstdint>
#include <span>
#include <stop_token>
#include <string_view>

namespace vexlo {

enum SysCfgSectionNumber : uint8_t {
    kSysCfgINF = 0,
    kSysCfgIP = 1,
    kSysCfgSECURE = 2,
    kSysCfgDNS = 3,
    kSysCfgSMTP = 4,
    kSysCfgFTP = 5,
    kSysCfgPPPOE = 6,
    kSysCfgSYSTEM = 7,
    kSysCfgSNTP = 8,
    kSysCfgIMG = 9,
    kSysCfgRS485 = 10,
    kSysCfgALARM = 11,
    kSysCfgONLINE = 12,
    kSysCfgDVRLIVE = 13,
    kSysCfgDVROSD = 14,
    kSysCfgDVRREC = 15,
    kSysCfgPERI = 16,
    kSysCfgALL = 17,
};
inline constexpr int kSysCfgSectionCount = 18;

struct SysCfgSection {
    const char *name; // the request key "Option"
    uint32_t bytes;   // ONLINE: at most; ALL: 0 (the whole struct)
};

extern const std::array<SysCfgSection, kSysCfgSectionCount> SysCfgSectionTable;

// The layout of the whole-configuration reply: the DVR layout (family A and
// any product of no family) or the compact layout (families B, C and D).
enum class SysCfgLayout { Dvr, Compact };

// Bytes before the ONLINE tail.
inline constexpr size_t kSysCfgDvrFixedBytes = 2044;
inline constexpr size_t kSysCfgCompactFixedBytes = 1136;

// The layout of a product of `family` (B, C or D: compact).
SysCfgLayout SysCfgLayoutOf(ModelFamily family);
// The layout of the logged-in product.
SysCfgLayout CurrentSysCfgLayout();

// Whether the device's PPPOE section has the older layout (m_SysCfgPPPOEOld):
// `firmware` older than the layout's threshold, "1052" DVR, "1007" compact.
bool HasOldPppoe(SysCfgLayout layout, std::string_view firmware);

// Whether `firmware` is `threshold` or later: CompareVersion(threshold,
// firmware) is not 2, so a text that is not four characters counts as later.
bool FirmwareAtLeast(std::string_view firmware, std::string_view threshold);

// What a device's family and firmware decide about the fields of its sections.
struct SysCfgRules {
    ModelFamily family = ModelFamily::None;
    bool oldPppoe = false;       // PPPOE in the older layout (HasOldPppoe)
    bool senderInSntp = false;   // the mail sender continues at SNTP +8 (family A, "1027")
    bool senderInSystem = false; // ... at SYSTEM +4 (families B, C, D, "1003")
    bool titleCut8 = false;      // the device title: SYSTEM +20 cut to 8 characters (family A)
    bool titleWhole = false;     // ... the whole 16 bytes (family B, "1010")
    bool channelNames = false;   // RS485 +44/+52 hold two channel names (family B, "1010")
    bool bitRate = false;        // IP +23 is written, IP sent on every apply (family A, "3000")
};
SysCfgRules SysCfgRulesOf(ModelFamily family, std::string_view firmware);

// The users an ONLINE section lists: its entries with a name (a shorter
// section counts as if zero bytes followed it).
uint8_t OnlineUserCount(std::span<const uint8_t> online);

// Unpacks a whole-configuration reply into `copies`: the sections of `layout`
// from their offsets, PPPOE into m_SysCfgPPPOEOld when HasOldPppoe and into
// m_SysCfgPPPOE otherwise; ONLINE is cleared and takes a tail of at most 240 bytes (a longer
// tail is not copied), and m_byOnlineUsers counts its users. A reply shorter than the layout's fixed part gives false
// and leaves `copies` untouched.
bool UnpackSysCfgAll(std::span<const uint8_t> reply, SysCfgLayout layout, std::string_view firmware,
                     SysCfgCopies &copies);

// Reads section `section` into `destination` (its size is the "Size" sent):
// 1 or 0. ONLINE copies what came, at most destination.size() bytes, and sets
// g_lpApp's m_byOnlineUsers to the users it lists. Every
// other section must answer with exactly destination.size() bytes, else 0 with
// `destination` untouched. ALL (empty destination) unpacks into g_lpApp's copies
// under AppState::m_csSysCfg. Time-outs: ConfigReadTimeout.
int GetSysCfg(uint8_t section, std::span<uint8_t> destination, std::stop_token stop = {});

// Reads the INF section into g_lpApp's m_SysCfgINF and sets m_dwFeatureMask
// from it, both under AppState::m_csSysCfg. When the read fails, false and both
// stay as they were. Time-outs: those of GetSysCfg.
bool ReadSysCfgFeatureMask(std::stop_token stop = {});

// The request that reads section `section`: "Option", "Size" (`size`), then
// "Cookie" when `sessionId` is not empty.
CgiRequest SysCfgGetRequest(uint8_t section, uint32_t size, std::string_view sessionId);

// The request that writes section `section`: "Option", for DNS "Refresh"
// ("True" or "False" by `refresh`), then "Cookie" when `sessionId` is not empty.
CgiRequest SysCfgSetRequest(uint8_t section, bool refresh, std::string_view sessionId);

// Writes section `section` with `bytes` as the request body; for DNS the request
// carries "Refresh=True" or "Refresh=False" by `refresh`. 1 on a 200 reply.
// Time-outs: CommandTimeout.
int SendSysCfgSection(uint8_t section, std::span<const uint8_t> bytes, bool refresh = false,
                      std::stop_token stop = {});

} // namespace vexlo
