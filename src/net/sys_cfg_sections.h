// The fields of every system-configuration section, as typed models over the
// section images of SysCfgCopies. Each model lists its fields once, with their
// offsets (its Fields member); Unpack reads them from an image and Pack writes
// them back into a copy of the image it was read from:
//   - integers are little-endian; an IPv4 address is four bytes, first octet
//     at the lowest offset;
//   - a text field is read to its first zero byte or its end; a text is written
//     by clearing the whole field and copying the text cut to the field's width
//     (a text as long as the field has no terminating zero);
//   - Pack writes only the fields whose value differs from what the image held
//     when it was read, so the bytes the model does not name, and fields nobody
//     changed, go back exactly as they came; Unpack(x).Pack() == x. A field
//     marked with Rewrite is written even when its value reads as before: a
//     text field is then cleared to its width again (what the device left
//     behind the text's zero goes).
// Where the families read the same bytes differently (SYSTEM, SNTP, RS485,
// ALARM), the model carries each reading as a field of its own; a caller
// changes the reading of its device's family. When two overlapping fields are
// both changed, the later one in the list wins.
//
// Plain data; no locking (the images are the caller's copies).
#pragma once

#include "core/sys_cfg_copies.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vexlo {

// A text field's text: its bytes up to the first zero or the field's end.
std::string GetFieldText(std::span<const uint8_t> field);
// Clears `field` and copies `text` into it, cut to the field's width.
void PutFieldText(std::span<uint8_t> field, std::string_view text);

// An IPv4 address as the sections hold it: first octet first.
using Ipv4Octets = std::array<uint8_t, 4>;
// The address as a number with the first octet most significant, and back.
uint32_t Ipv4ToU32(const Ipv4Octets &octets);
Ipv4Octets U32ToIpv4(uint32_t value);
// "a.b.c.d".
std::string Ipv4Text(const Ipv4Octets &octets);

namespace sys_cfg_detail {

// Reads every field from an image.
class FieldReader {
public:
    explicit FieldReader(std::span<const uint8_t> image) : m_image(image) {}
    void U8(uint8_t &v, size_t at);
    void I8(int8_t &v, size_t at);
    void U16(uint16_t &v, size_t at);
    void U32(uint32_t &v, size_t at);
    void I32(int32_t &v, size_t at);
    void Ip(Ipv4Octets &v, size_t at);
    void Text(std::string &v, size_t at, size_t width);
    template <size_t N> void Bytes(std::array<uint8_t, N> &v, size_t at)
    {
        for (size_t i = 0; i < N; ++i)
            U8(v[i], at + i);
    }

private:
    std::span<const uint8_t> m_image;
};

// Writes into `out` each field whose value differs from its reading in `read`,
// and each field of `model` whose place in it is listed in `rewrite`.
class FieldWriter {
public:
    FieldWriter(std::span<const uint8_t> read, std::span<uint8_t> out, const void *model,
                std::span<const size_t> rewrite)
        : m_reader(read), m_out(out), m_model(static_cast<const std::byte *>(model)), m_rewrite(rewrite)
    {
    }
    void U8(const uint8_t &v, size_t at);
    void I8(const int8_t &v, size_t at);
    void U16(const uint16_t &v, size_t at);
    void U32(const uint32_t &v, size_t at);
    void I32(const int32_t &v, size_t at);
    void Ip(const Ipv4Octets &v, size_t at);
    void Text(const std::string &v, size_t at, size_t width);
    template <size_t N> void Bytes(const std::array<uint8_t, N> &v, size_t at)
    {
        for (size_t i = 0; i < N; ++i)
            U8(v[i], at + i);
    }

private:
    bool Rewritten(const void *field) const;

    FieldReader m_reader;
    std::span<uint8_t> m_out;
    const std::byte *m_model;
    std::span<const size_t> m_rewrite;
};

} // namespace sys_cfg_detail

// The common part of the models: the image as read, Unpack and Pack.
template <class Model, size_t N> struct SysCfgSectionModel {
    static constexpr size_t kBytes = N;
    using Image = std::array<uint8_t, N>;

    Image raw{}; // the image as it was read
    // The places (in the model) of the fields marked with Rewrite.
    std::vector<size_t> rewrite;

    // `field` (a member of this model) is written by Pack even when its value
    // reads as before.
    template <class T> void Rewrite(const T &field)
    {
        rewrite.push_back(static_cast<size_t>(reinterpret_cast<const std::byte *>(&field) -
                                              reinterpret_cast<const std::byte *>(static_cast<const Model *>(this))));
    }

    // `model` carries what decides the layout before the read (PPPOE: its layout).
    static Model Unpack(std::span<const uint8_t, N> image, Model model = {})
    {
        std::copy(image.begin(), image.end(), model.raw.begin());
        sys_cfg_detail::FieldReader reader(image);
        model.Fields(reader);
        return model;
    }
    Image Pack() const
    {
        Image out = raw;
        Model fields = static_cast<const Model &>(*this);
        sys_cfg_detail::FieldWriter writer(raw, out, &fields, rewrite);
        fields.Fields(writer);
        return out;
    }
};

// Section 0: INF. The rest of it is the device's.
struct SysCfgINF : SysCfgSectionModel<SysCfgINF, kSysCfgINFBytes> {
    static constexpr size_t kFeatureMaskAt = 20;
    static constexpr size_t kModelTextAt = 24, kModelTextBytes = 8; // read as a model name at the main window's start
    uint32_t featureMask = 0;
    std::string modelText;
    template <class V> void Fields(V &v)
    {
        v.U32(featureMask, kFeatureMaskAt);
        v.Text(modelText, kModelTextAt, kModelTextBytes);
    }
};

// Section 1: IP.
struct SysCfgIP : SysCfgSectionModel<SysCfgIP, kSysCfgIPBytes> {
    static constexpr size_t kAddressAt = 4, kMaskAt = 8, kGatewayAt = 12, kWebPortAt = 16, kIpTypeAt = 22,
                            kBitRateAt = 23;
    Ipv4Octets address{};
    Ipv4Octets mask{};
    Ipv4Octets gateway{};
    uint16_t webPort = 0;
    uint8_t ipType = 0;  // 0 static, 1 PPPOE, 2 DHCP
    uint8_t bitRate = 0; // index 0..4
    template <class V> void Fields(V &v)
    {
        v.Ip(address, kAddressAt);
        v.Ip(mask, kMaskAt);
        v.Ip(gateway, kGatewayAt);
        v.U16(webPort, kWebPortAt);
        v.U8(ipType, kIpTypeAt);
        v.U8(bitRate, kBitRateAt);
    }
};

// Section 2: SECURE, five account slots. The main window's start reads the
// same bytes as a user list (listedNames): 16-byte names from +8 on, as many as
// the section holds, counted by the maximum at +2; past the five slots' names
// that list runs over the passwords, levels and life times.
struct SysCfgSECURE : SysCfgSectionModel<SysCfgSECURE, kSysCfgSECUREBytes> {
    static constexpr int kSlots = 5;
    static constexpr size_t kMaxAccountsAt = 2, kLoginRecordAt = 3, kNamesAt = 8, kPasswordsAt = 88, kTextBytes = 16,
                            kLevelsAt = 168, kLifeTimesAt = 176;
    static constexpr size_t kListedNames = (kSysCfgSECUREBytes - kNamesAt) / kTextBytes; // 11
    uint8_t maxAccounts = 0;
    uint8_t loginRecordFlags = 0; // bit i: slot i
    std::array<std::string, kSlots> names;     // empty: a free slot
    std::array<std::string, kSlots> passwords;
    std::array<uint8_t, kSlots> levels{};      // 30, 20, 10, 0
    std::array<int32_t, kSlots> lifeTimes{};   // minutes; -1 no limit
    std::array<std::string, kListedNames> listedNames; // read only by the start
    template <class V> void Fields(V &v)
    {
        v.U8(maxAccounts, kMaxAccountsAt);
        v.U8(loginRecordFlags, kLoginRecordAt);
        for (size_t i = 0; i < kSlots; ++i) {
            v.Text(names[i], kNamesAt + kTextBytes * i, kTextBytes);
            v.Text(passwords[i], kPasswordsAt + kTextBytes * i, kTextBytes);
            v.U8(levels[i], kLevelsAt + i);
            v.I32(lifeTimes[i], kLifeTimesAt + 4 * i);
        }
        for (size_t i = 0; i < kListedNames; ++i)
            v.Text(listedNames[i], kNamesAt + kTextBytes * i, kTextBytes);
    }
};

// Section 3: DNS.
struct SysCfgDNS : SysCfgSectionModel<SysCfgDNS, kSysCfgDNSBytes> {
    static constexpr size_t kAutoAt = 3, kServerAt = 4;
    uint8_t autoDns = 0; // 1: the DNS server comes from DHCP
    Ipv4Octets server{};
    template <class V> void Fields(V &v)
    {
        v.U8(autoDns, kAutoAt);
        v.Ip(server, kServerAt);
    }
};

// Section 4: SMTP (mail and DDNS).
struct SysCfgSMTP : SysCfgSectionModel<SysCfgSMTP, kSysCfgSMTPBytes> {
    static constexpr int kRecipients = 4;
    static constexpr size_t kAuthAt = 4, kDdnsEnableAt = 5, kMailServerAt = 8, kMailServerBytes = 64,
                            kSenderAt = 72, kSenderBytes = 16, kProviderAt = 88, kProviderBytes = 16,
                            kDdnsUserAt = 104, kDdnsPasswordAt = 120, kDdnsTextBytes = 16, kRecipientsAt = 136,
                            kRecipientBytes = 48, kDomainAt = 328, kDomainBytes = 48, kLoginUserAt = 376,
                            kLoginPasswordAt = 408, kLoginBytes = 32;
    uint8_t auth = 0;       // 2 yes, 0 no
    uint8_t ddnsEnable = 0; // 0 off, else on
    std::string mailServer;
    std::string senderFirst; // the mail sender's first 15 characters (continued elsewhere, see SysCfgRules)
    std::string provider;
    std::string ddnsUser;
    std::string ddnsPassword;
    std::array<std::string, kRecipients> recipients;
    std::string ddnsDomain;
    std::string loginUser;
    std::string loginPassword;
    // The last byte of the mail server, sender, login user and login password
    // fields (the zero the sheet keeps behind those texts).
    uint8_t mailServerEnd = 0, senderEnd = 0, loginUserEnd = 0, loginPasswordEnd = 0;
    template <class V> void Fields(V &v)
    {
        v.U8(auth, kAuthAt);
        v.U8(ddnsEnable, kDdnsEnableAt);
        v.Text(mailServer, kMailServerAt, kMailServerBytes);
        v.Text(senderFirst, kSenderAt, kSenderBytes);
        v.Text(provider, kProviderAt, kProviderBytes);
        v.Text(ddnsUser, kDdnsUserAt, kDdnsTextBytes);
        v.Text(ddnsPassword, kDdnsPasswordAt, kDdnsTextBytes);
        for (size_t i = 0; i < kRecipients; ++i)
            v.Text(recipients[i], kRecipientsAt + kRecipientBytes * i, kRecipientBytes);
        v.Text(ddnsDomain, kDomainAt, kDomainBytes);
        v.Text(loginUser, kLoginUserAt, kLoginBytes);
        v.Text(loginPassword, kLoginPasswordAt, kLoginBytes);
        v.U8(mailServerEnd, kMailServerAt + kMailServerBytes - 1);
        v.U8(senderEnd, kSenderAt + kSenderBytes - 1);
        v.U8(loginUserEnd, kLoginUserAt + kLoginBytes - 1);
        v.U8(loginPasswordEnd, kLoginPasswordAt + kLoginBytes - 1);
    }
};

// Section 5: FTP.
struct SysCfgFTP : SysCfgSectionModel<SysCfgFTP, kSysCfgFTPBytes> {
    static constexpr size_t kServerAt = 4, kServerBytes = 32, kUserAt = 36, kUserBytes = 16, kPasswordAt = 52,
                            kPasswordBytes = 16, kDirectoryAt = 68, kDirectoryBytes = 32, kPortAt = 100;
    std::string server;
    std::string user;
    std::string password;
    std::string directory;
    uint16_t port = 0;
    template <class V> void Fields(V &v)
    {
        v.Text(server, kServerAt, kServerBytes);
        v.Text(user, kUserAt, kUserBytes);
        v.Text(password, kPasswordAt, kPasswordBytes);
        v.Text(directory, kDirectoryAt, kDirectoryBytes);
        v.U16(port, kPortAt);
    }
};

// Section 6: PPPOE, in one of two layouts (HasOldPppoe decides which).
struct SysCfgPPPOE : SysCfgSectionModel<SysCfgPPPOE, kSysCfgPPPOEBytes> {
    static constexpr size_t kNewUserAt = 4, kNewPasswordAt = 36, kNewTextBytes = 32;
    static constexpr size_t kOldUserAt = 36, kOldPasswordAt = 52, kOldTextBytes = 16;
    bool oldLayout = false; // set before Unpack
    std::string user;
    std::string password;
    size_t TextBytes() const { return oldLayout ? kOldTextBytes : kNewTextBytes; }
    static SysCfgPPPOE UnpackLayout(std::span<const uint8_t, kBytes> image, bool old)
    {
        SysCfgPPPOE model;
        model.oldLayout = old;
        return Unpack(image, model);
    }
    template <class V> void Fields(V &v)
    {
        v.Text(user, oldLayout ? kOldUserAt : kNewUserAt, TextBytes());
        v.Text(password, oldLayout ? kOldPasswordAt : kNewPasswordAt, TextBytes());
    }
};

// Section 7: SYSTEM. Families B, C, D: the mail sender's continuation from +4;
// families A and B: the device title from +20 (inside the continuation).
struct SysCfgSYSTEM : SysCfgSectionModel<SysCfgSYSTEM, kSysCfgSYSTEMBytes> {
    static constexpr size_t kContinuationAt = 4, kContinuationBytes = 32, kTitleAt = 20, kTitleBytes = 16;
    std::string mailContinuation;
    std::string title;
    template <class V> void Fields(V &v)
    {
        v.Text(mailContinuation, kContinuationAt, kContinuationBytes);
        v.Text(title, kTitleAt, kTitleBytes);
    }
};

// Section 8: SNTP. +8: the time server (families B and C) or the mail
// sender's continuation (family A).
struct SysCfgSNTP : SysCfgSectionModel<SysCfgSNTP, kSysCfgSNTPBytes> {
    static constexpr size_t kHoursAt = 2, kMinutesAt = 3, kZoneAt = 5, kSourceAt = 6, kTextAt = 8, kTextBytes = 28;
    int8_t zoneHours = 0;
    int8_t zoneMinutes = 0; // with the sign of the hours
    uint8_t zoneIndex = 0;  // row of SntpZoneTable
    uint8_t timeSource = 0; // 1 the time server, 0 the user
    std::string timeServer; // empty: automatic
    std::string mailContinuation;
    template <class V> void Fields(V &v)
    {
        v.I8(zoneHours, kHoursAt);
        v.I8(zoneMinutes, kMinutesAt);
        v.U8(zoneIndex, kZoneAt);
        v.U8(timeSource, kSourceAt);
        v.Text(timeServer, kTextAt, kTextBytes);
        v.Text(mailContinuation, kTextAt, kTextBytes);
    }
};

// Section 9: IMG, the device's own.
struct SysCfgIMG : SysCfgSectionModel<SysCfgIMG, kSysCfgIMGBytes> {
    template <class V> void Fields(V &) {}
};

// Section 10: RS485, 16 channels. +44: protocols (family A) or two channel
// names (family B).
struct SysCfgRS485 : SysCfgSectionModel<SysCfgRS485, kSysCfgRS485Bytes> {
    static constexpr int kChannels = 16;
    static constexpr size_t kIdsAt = 12, kKindsAt = 28, kProtocolsAt = 44, kName1At = 44, kName2At = 52,
                            kNameBytes = 8, kBaudsAt = 60;
    std::array<uint8_t, kChannels> ids{};
    std::array<uint8_t, kChannels> kinds{};     // 0 camera, 1 PTZ
    std::array<uint8_t, kChannels> protocols{}; // 0 normal, 1 P-D
    std::string channelName1;
    std::string channelName2;
    std::array<uint32_t, kChannels> bauds{};
    template <class V> void Fields(V &v)
    {
        v.Bytes(ids, kIdsAt);
        v.Bytes(kinds, kKindsAt);
        v.Bytes(protocols, kProtocolsAt);
        v.Text(channelName1, kName1At, kNameBytes);
        v.Text(channelName2, kName2At, kNameBytes);
        for (size_t i = 0; i < kChannels; ++i)
            v.U32(bauds[i], kBaudsAt + 4 * i);
    }
};

// Section 11: ALARM. +8: 16 input types (family A); +9 alone: the source bits (family B).
struct SysCfgALARM : SysCfgSectionModel<SysCfgALARM, kSysCfgALARMBytes> {
    static constexpr size_t kPicturesAt = 2, kTriggerAt = 3, kResolutionAt = 5, kDurationAt = 6, kInputTypesAt = 8,
                            kSourceBitsAt = 9;
    uint8_t pictures = 0;   // 1..10
    uint8_t trigger = 0;    // 0 off, 1 mail, 2 FTP, 3 both
    uint8_t resolution = 0; // 1 640x480, 2 320x240, 3 160x120
    uint16_t duration = 0;  // seconds; 0xFFFF "AUTO"
    std::array<uint8_t, 16> inputTypes{};
    uint8_t sourceBits = 0;
    template <class V> void Fields(V &v)
    {
        v.U8(pictures, kPicturesAt);
        v.U8(trigger, kTriggerAt);
        v.U8(resolution, kResolutionAt);
        v.U16(duration, kDurationAt);
        v.Bytes(inputTypes, kInputTypesAt);
        v.U8(sourceBits, kSourceBitsAt);
    }
};

// Section 12: ONLINE, entries of 24 bytes.
struct SysCfgOnlineEntry {
    std::string user; // empty: no entry
    Ipv4Octets address{};
    uint8_t level = 0;
    uint8_t channel = 0; // 0 the whole device
    uint8_t resolution = 0;
    uint8_t quality = 0; // 0 high, 1 middle, 2 low
};
struct SysCfgONLINE : SysCfgSectionModel<SysCfgONLINE, kSysCfgONLINEBytes> {
    static constexpr int kEntries = 10;
    static constexpr size_t kEntryBytes = 24, kUserBytes = 16, kAddressAt = 16, kLevelAt = 20, kChannelAt = 21,
                            kResolutionAt = 22, kQualityAt = 23;
    std::array<SysCfgOnlineEntry, kEntries> entries;
    template <class V> void Fields(V &v)
    {
        for (size_t i = 0; i < kEntries; ++i) {
            const size_t at = kEntryBytes * i;
            SysCfgOnlineEntry &e = entries[i];
            v.Text(e.user, at, kUserBytes);
            v.Ip(e.address, at + kAddressAt);
            v.U8(e.level, at + kLevelAt);
            v.U8(e.channel, at + kChannelAt);
            v.U8(e.resolution, at + kResolutionAt);
            v.U8(e.quality, at + kQualityAt);
        }
    }
};

// Section 13: DVRLIVE, 16 channels.
struct SysCfgDVRLIVE : SysCfgSectionModel<SysCfgDVRLIVE, kSysCfgDVRLIVEBytes> {
    static constexpr int kChannels = 16;
    static constexpr size_t kBrightnessAt = 4, kContrastAt = 20, kHueAt = 36, kSaturationAt = 52, kCovertAt = 84,
                            kTitlesAt = 116, kTitleBytes = 6, kMotionAt = 308, kLsAt = 324, kSsAt = 340,
                            kTsAt = 356, kReAt = 372, kMasksAt = 388, kMaskBytes = 24;
    using Row = std::array<uint8_t, kChannels>;
    Row brightness{}, contrast{}, hue{}, saturation{}, covert{};
    std::array<std::string, kChannels> titles;
    Row motion{}, ls{}, ss{}, ts{}, re{};
    std::array<std::array<uint8_t, kMaskBytes>, kChannels> masks{};
    template <class V> void Fields(V &v)
    {
        v.Bytes(brightness, kBrightnessAt);
        v.Bytes(contrast, kContrastAt);
        v.Bytes(hue, kHueAt);
        v.Bytes(saturation, kSaturationAt);
        v.Bytes(covert, kCovertAt);
        for (size_t i = 0; i < kChannels; ++i)
            v.Text(titles[i], kTitlesAt + kTitleBytes * i, kTitleBytes);
        v.Bytes(motion, kMotionAt);
        v.Bytes(ls, kLsAt);
        v.Bytes(ss, kSsAt);
        v.Bytes(ts, kTsAt);
        v.Bytes(re, kReAt);
        for (size_t i = 0; i < kChannels; ++i)
            v.Bytes(masks[i], kMasksAt + kMaskBytes * i);
    }
};

// Section 14: DVROSD, the device's own.
struct SysCfgDVROSD : SysCfgSectionModel<SysCfgDVROSD, kSysCfgDVROSDBytes> {
    template <class V> void Fields(V &) {}
};

// Section 15: DVRREC: record flags and seven timer slots.
struct SysCfgDVRREC : SysCfgSectionModel<SysCfgDVRREC, kSysCfgDVRRECBytes> {
    static constexpr int kChannels = 16, kSlots = 7;
    static constexpr size_t kRecordAt = 20, kDaysAt = 87, kStartsAt = 94, kEndsAt = 108;
    std::array<uint8_t, kChannels> record{};
    std::array<uint8_t, kSlots> days{};    // 0 off, 1..7 Sunday..Saturday, 8 Mon-Fri, 9 weekend, 10 daily
    std::array<uint16_t, kSlots> starts{}; // hour * 256 + minute
    std::array<uint16_t, kSlots> ends{};
    template <class V> void Fields(V &v)
    {
        v.Bytes(record, kRecordAt);
        v.Bytes(days, kDaysAt);
        for (size_t i = 0; i < kSlots; ++i) {
            v.U16(starts[i], kStartsAt + 2 * i);
            v.U16(ends[i], kEndsAt + 2 * i);
        }
    }
};

// Section 16: PERI, two attached devices.
struct SysCfgPERI : SysCfgSectionModel<SysCfgPERI, kSysCfgPERIBytes> {
    static constexpr size_t kModel1At = 2, kModel2At = 3, kBaud1At = 4, kBaud2At = 8, kId1At = 12, kId2At = 13;
    uint8_t model1 = 0, model2 = 0; // codes 0..9, 25
    uint32_t baud1 = 0, baud2 = 0;
    uint8_t id1 = 0, id2 = 0;
    template <class V> void Fields(V &v)
    {
        v.U8(model1, kModel1At);
        v.U8(model2, kModel2At);
        v.U32(baud1, kBaud1At);
        v.U32(baud2, kBaud2At);
        v.U8(id1, kId1At);
        v.U8(id2, kId2At);
    }
};

} // namespace vexlo
