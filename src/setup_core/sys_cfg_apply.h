// The setup sheet's side of the sections, without widgets: the baseline that
// the sheet takes from the section images when its window opens
// (LoadFromSystemConfig), the time-zone table, the value mappings that the
// baseline and the senders share, and the senders' pure steps that compare a
// page's values with the baseline and write what changed into the images.
// The pages and the sending itself live with the sheet.
//
// Plain data; the caller holds AppState::m_csSysCfg while it passes the
// state object's images.
#pragma once

#include "core/helpers.h"
#include "core/sys_cfg_copies.h"
#include "net/sys_cfg.h"
#include "net/sys_cfg_sections.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vexlo {

// ---- time zones ----

// One row of SntpZoneTable: the id of the text that names the zone and the
// zone's offset (the minutes carry the sign of the hours).
struct SntpZone {
    uint32_t stringId;
    int8_t hours;
    int8_t minutes;
    uint8_t zero[2];
};
inline constexpr int kSntpZoneCount = 75;
inline constexpr uint32_t kSntpZoneFirstText = 8448;
extern const std::array<SntpZone, kSntpZoneCount> SntpZoneTable;
// The zone of row `index`, or null outside 0..74 (no selection, a typed text).
const SntpZone *SntpZoneAt(int index);

// ---- value mappings shared by the baseline and the senders ----

// The DDNS provider choices: "custom" 0, "dyndns" 1, "statdns" 2.
inline constexpr int kProviderUnknown = -1; // a stored text that no choice equals (no edition bit)
inline constexpr uint32_t kFeatureEditionQuelm = 512;     // stores "tolvenmark"
inline constexpr uint32_t kFeatureEditionHexbarrow = 128; // stores "hexbarrow"
int ProviderIndexOf(std::string_view stored, uint32_t featureMask);
// The text the DDNS sender stores for choice `index` (the edition's own name first).
std::string_view ProviderTextOf(int index, uint32_t featureMask);

// ALARM +6 seconds and the page's duration index, by family (A: 5, 10, 20,
// 40; others: 3, 15, 30, 60, 1800, 0xFFFF "AUTO").
int AlarmDurationIndexOf(ModelFamily family, uint16_t seconds);
uint16_t AlarmDurationOfIndex(ModelFamily family, int index);

// Baud rates 2400 ... 115200 and their list index 0..6 (any other: 0 / 2400).
int BaudIndexOf(uint32_t baud);
uint32_t BaudOfIndex(int index);

// The device a baseline is taken for.
struct SysCfgDevice {
    ModelFamily family = ModelFamily::None;
    std::string firmware;
    uint32_t featureMask = 0;
    SysCfgRules Rules() const { return SysCfgRulesOf(family, firmware); }
};

// The baseline the steps compare with (below, after the pages' values).
struct SheetBaseline;

// ---- the senders' pure steps ----

// Which sections a step changed, in the order they are sent.
struct SysCfgMarks {
    bool smtp = false;
    bool sntp = false;
    bool system = false;
};

// Writes a changed mail sender address: family A "1027" splits it between
// SMTP +72 (15 characters) and SNTP +8 (up to 27); families B, C, D "1003"
// between SMTP +72 and SYSTEM +4 (clearing the title at SYSTEM +20 with it);
// any other device keeps it at SMTP +72 alone.
SysCfgMarks WriteMailSender(SysCfgCopies &images, const SysCfgRules &rules, std::string_view sender);

// Writes zone row `index` into SNTP +2, +3 and +5; false (nothing written)
// for an index outside the table.
bool WriteSntpZone(SysCfgSNTP &sntp, int index);
bool WriteSntpZone(std::array<uint8_t, kSysCfgSNTPBytes> &sntp, int index);

// The Alarm page's values. Changed values go into the ALARM image; true when
// ALARM is to be sent. A negative duration index leaves the duration alone.
struct AlarmPageValues {
    uint8_t trigger = 0;
    uint8_t resolution = 0;
    uint8_t picturesIndex = 0; // pictures per alarm - 1
    uint8_t sourceBits = 0;
    int32_t durationIndex = 0;
};
bool WriteAlarmChanges(const AlarmPageValues &values, const SheetBaseline &baseline, SysCfgCopies &images,
                       ModelFamily family);

// The FTP page's values. A text is written only when it fits its field with a
// zero behind it; true when FTP is to be sent.
struct FtpPageValues {
    std::string server;
    std::string user;
    std::string password;
    std::string directory;
    uint16_t port = 0;
};
bool WriteFtpChanges(const FtpPageValues &values, const SheetBaseline &baseline, SysCfgCopies &images);

// The Server Time Config page's values. The time server text follows the
// automatic flag (set: the field is cleared); a zone index outside the table
// leaves the zone alone. True when SNTP is to be sent.
struct SntpPageValues {
    uint8_t timeSource = 0;
    int32_t zoneIndex = 0;
    uint8_t autoTimeServer = 0;
    std::string timeServer;
};
bool WriteSntpChanges(const SntpPageValues &values, const SheetBaseline &baseline, SysCfgCopies &images);

// The immediate time-server send: the page's values become the baseline (a
// later apply sees no change) and are compared with the SNTP image itself.
// True when SNTP is to be sent.
bool WriteSntpHandOff(const SntpPageValues &values, SheetBaseline &baseline, SysCfgCopies &images);

// The DDNS page's values. Changed DNS values go into the DNS image, changed
// DDNS values into SMTP (a changed provider choice stores the edition's own
// name where the device has one).
struct DdnsPageValues {
    uint32_t dnsServer = 0; // first octet most significant
    int32_t dnsAuto = 0;
    int32_t ddnsEnable = 0;
    std::string ddnsUser;
    std::string ddnsPassword;
    std::string ddnsDomain;
    int32_t providerIndex = 0;
};
struct DdnsMarks {
    bool dns = false;  // sent first, with "Refresh" = "False"
    bool smtp = false;
};
DdnsMarks WriteDdnsChanges(const DdnsPageValues &values, const SheetBaseline &baseline, SysCfgCopies &images,
                           uint32_t featureMask);

// The Peripheral page's values. True when PERI is to be sent; `listChanged`
// says whether a device ID or model changed (the attached-device list is
// rebuilt then).
struct PeripheralPageValues {
    int32_t id1 = 0, id2 = 0;
    int32_t model1 = 0, model2 = 0; // list indices
    int32_t baud1 = 0, baud2 = 0;   // list indices
};
bool WritePeripheralChanges(const PeripheralPageValues &values, const SheetBaseline &baseline, SysCfgCopies &images,
                            bool &listChanged);

// The General page's title and channel names. The title goes to SYSTEM +20;
// on devices with channel names (SysCfgRules::channelNames) a changed name
// clears RS485 +44..+59 and writes each name shorter than 4 characters.
struct GeneralPageValues {
    std::string deviceTitle;
    std::string channelName1;
    std::string channelName2;
    // What the title edit shows (families A and B): SYSTEM +20 cut to 8. The
    // step compares deviceTitle; an edit that still shows this is no change.
    std::string titleShown;
};
struct GeneralMarks {
    bool system = false;
    bool rs485 = false;
};
GeneralMarks WriteGeneralChanges(const GeneralPageValues &values, const SheetBaseline &baseline, SysCfgCopies &images,
                                 const SysCfgRules &rules);

// The Timer Record page's seven slots; when any value differs from the
// baseline all 21 are written to DVRREC. True when DVRREC is to be sent.
struct TimerSlot {
    uint8_t day = 0;
    uint8_t startHour = 0, startMinute = 0;
    uint8_t endHour = 0, endMinute = 0;
};
bool WriteTimerRecordChanges(const std::array<TimerSlot, SysCfgDVRREC::kSlots> &slots, const SheetBaseline &baseline,
                             SysCfgCopies &images);

// The Mail page's values. The page's step compares with them and writes
// what changed (the sender through WriteMailSender).
struct MailPageValues {
    std::string sender; // with its continuation where the firmware has one
    std::string server;
    std::string user;
    std::string password;
    uint8_t verify = 0; // SMTP auth: 2 yes, 0 no
    std::array<std::string, SysCfgSMTP::kRecipients> recipients; // as stored
};

// The Network page's values as the sender reads them.
struct NetworkPageValues {
    uint32_t ipAddress = 0; // first octet most significant
    uint32_t gateway = 0;
    uint32_t netMask = 0;
    int32_t webPort = 0;
    uint8_t ipType = 0;
    int32_t bitRateIndex = 0;
    std::string pppoeUser;
    std::string pppoePassword;
};

// Step one of the Network sender: a changed PPPoE user or password goes into
// the PPPOE image of the layout in use. True when PPPOE is to be sent (before
// anything of IP; when that send fails the sender ends there).
bool WriteNetworkPppoe(const NetworkPageValues &values, const SheetBaseline &baseline, SysCfgCopies &images,
                       const SysCfgRules &rules);

// What the Network sender's second step writes and sends. The pending address
// and port are to be armed only right before the IP section goes out, and
// dropped when that send fails.
struct NetworkIpPlan {
    bool sendIp = false;
    int result = 0; // 1: the device's address settings changed (the apply pauses)
    std::optional<std::string> pendingAddress;
    std::optional<uint16_t> pendingPort;
};

// Step two: compares `values` with `baseline` and writes the changes into the
// IP image. A changed port outside 1..65535 ends it with nothing to send and
// result 0 (what was written before stays in the image).
NetworkIpPlan PlanNetworkIp(const NetworkPageValues &values, const SheetBaseline &baseline, SysCfgCopies &images,
                            const SysCfgRules &rules);

// ---- the baseline ----

// The section models as the sheet read them when its window was made: what
// the steps compare the pages' values with. What a page shows of them comes
// from the ...ValuesOf functions below, which the steps use as well.
struct SheetBaseline {
    SysCfgDevice device;
    SysCfgIP ip;
    SysCfgPPPOE pppoe; // the layout in use
    SysCfgDNS dns;
    SysCfgSMTP smtp; // mail and DDNS
    SysCfgFTP ftp;
    SysCfgSYSTEM system;
    SysCfgSNTP sntp;
    SysCfgALARM alarm;
    SysCfgPERI peri;
    SysCfgRS485 rs485;
    SysCfgDVRREC dvrrec;
    // The Server Time Config page's values once "Sync Time" handed them off
    // (WriteSntpHandOff): a later APPLY compares with them.
    std::optional<SntpPageValues> sntpHandedOff;
};

// Takes the baseline from the images. Before the mail texts are read, the last
// byte of SMTP's mail server, sender, login user and login password fields is
// set to 0 in `images` itself (the device's texts are read one shorter than
// their fields, and so sent back).
SheetBaseline LoadFromSystemConfig(SysCfgCopies &images, const SysCfgDevice &device);

// What each page shows of the baseline: the values a page left alone hands
// back, so that a step finds nothing changed.
NetworkPageValues NetworkValuesOf(const SheetBaseline &baseline);
DdnsPageValues DdnsValuesOf(const SheetBaseline &baseline);
AlarmPageValues AlarmValuesOf(const SheetBaseline &baseline);
// A text too long for the page's edit shows empty.
FtpPageValues FtpValuesOf(const SheetBaseline &baseline);
// The handed-off values once there are any.
SntpPageValues SntpValuesOf(const SheetBaseline &baseline);
PeripheralPageValues PeripheralValuesOf(const SheetBaseline &baseline);
// The title: family A cut to 8, family B "1010" the 16 bytes, else empty; the
// channel names (SysCfgRules::channelNames) cut to 3, else empty; the title
// shown: families A and B cut to 8, else empty.
GeneralPageValues GeneralValuesOf(const SheetBaseline &baseline);
// Family A's seven slots (other families: zeros).
std::array<TimerSlot, SysCfgDVRREC::kSlots> TimerRecordValuesOf(const SheetBaseline &baseline);
MailPageValues MailValuesOf(const SheetBaseline &baseline);

// APPLY's rule across two pages: the IP type PPPOE (1) needs DDNS enabled, or
// nothing is sent. It guards the Network sender, so where that sender does
// not run (family D) it refuses nothing.
bool ApplyRefusedForPppoe(ModelFamily family, uint8_t ipType, int32_t ddnsEnable);

// The Network page's three address edits as typed.
struct NetworkAddressTexts {
    std::string_view serverIp;
    std::string_view gateway;
    std::string_view netMask;
};

// The Network page's addresses, checked when the page is left and before APPLY
// sends anything. A text that is not an address (blank, incomplete or with a
// part above 255) is refused wherever it stands and whatever the IP type: read
// as the stored value it would not be sent and the user's edit would vanish,
// read as another it would go out as an address nobody typed. PPPOE and DHCP
// disable the address group but the sender still sends a changed address, so
// a text typed under Static IP and left by choosing them is refused the same
// way. A blank gateway is the one exception: no gateway, 0.0.0.0. An address
// goes out when what it reads as (TypedAddressValue) differs from `stored`
// (NetworkValuesOf the sheet's baseline), and all three when the IP type
// changes. With Static IP (0) alone the addresses become the device's own: a
// server IP or net mask 0.0.0.0 is refused there where it goes out (the device
// would be out of reach), so a stored one shown as it is traps nothing. 0, or
// the text id of the message for the first refused in the page's order
// (server IP, gateway, net mask). Family D, which has no Network sender,
// refuses nothing.
int NetworkAddressRefusal(ModelFamily family, uint8_t ipType, const NetworkAddressTexts &typed,
                          const NetworkPageValues &stored);

// The DDNS page's DNS server as typed, checked when the page is left and
// before APPLY sends anything, as the Network page checks its gateway: a text
// that is not an address (incomplete, or a part above 255, which would go out
// as another address) is refused wherever it stands, also while AUTO has
// taken the edit, since the sender sends it all the same. A blank one goes
// out as 0.0.0.0. 0, or kTextInvalidDns.
int DnsAddressRefusal(std::string_view dnsServer);

} // namespace vexlo
