#include "net/sys_cfg_apply.h"

#include "platform/bytes.h"

#include <algorithm>
#include <span>

namespace vexlo {

const std::array<SntpZone, kSntpZoneCount> SntpZoneTable = {{
    {8448, -12, 0, {0, 0}},
    {8449, -11, 0, {0, 0}},
    {8450, -10, 0, {0, 0}},
    {8451, -9, 0, {0, 0}},
    {8452, -8, 0, {0, 0}},
    {8453, -7, 0, {0, 0}},
    {8454, -7, 0, {0, 0}},
    {8455, -7, 0, {0, 0}},
    {8456, -6, 0, {0, 0}},
    {8457, -6, 0, {0, 0}},
    {8458, -6, 0, {0, 0}},
    {8459, -6, 0, {0, 0}},
    {8460, -5, 0, {0, 0}},
    {8461, -5, 0, {0, 0}},
    {8462, -5, 0, {0, 0}},
    {8463, -4, 0, {0, 0}},
    {8464, -4, 0, {0, 0}},
    {8465, -4, 0, {0, 0}},
    {8466, -3, -30, {0, 0}},
    {8467, -3, 0, {0, 0}},
    {8468, -3, 0, {0, 0}},
    {8469, -3, 0, {0, 0}},
    {8470, -2, 0, {0, 0}},
    {8471, -1, 0, {0, 0}},
    {8472, -1, 0, {0, 0}},
    {8473, 0, 0, {0, 0}},
    {8474, 0, 0, {0, 0}},
    {8475, 1, 0, {0, 0}},
    {8476, 1, 0, {0, 0}},
    {8477, 1, 0, {0, 0}},
    {8478, 1, 0, {0, 0}},
    {8479, 1, 0, {0, 0}},
    {8480, 2, 0, {0, 0}},
    {8481, 2, 0, {0, 0}},
    {8482, 2, 0, {0, 0}},
    {8483, 2, 0, {0, 0}},
    {8484, 2, 0, {0, 0}},
    {8485, 2, 0, {0, 0}},
    {8486, 3, 0, {0, 0}},
    {8487, 3, 0, {0, 0}},
    {8488, 3, 0, {0, 0}},
    {8489, 3, 0, {0, 0}},
    {8490, 3, 30, {0, 0}},
    {8491, 4, 0, {0, 0}},
    {8492, 4, 0, {0, 0}},
    {8493, 4, 30, {0, 0}},
    {8494, 5, 0, {0, 0}},
    {8495, 5, 0, {0, 0}},
    {8496, 5, 30, {0, 0}},
    {8497, 5, 45, {0, 0}},
    {8498, 6, 0, {0, 0}},
    {8499, 6, 0, {0, 0}},
    {8500, 6, 0, {0, 0}},
    {8501, 6, 30, {0, 0}},
    {8502, 7, 0, {0, 0}},
    {8503, 7, 0, {0, 0}},
    {8504, 8, 0, {0, 0}},
    {8505, 8, 0, {0, 0}},
    {8506, 8, 0, {0, 0}},
    {8507, 8, 0, {0, 0}},
    {8508, 8, 0, {0, 0}},
    {8509, 9, 0, {0, 0}},
    {8510, 9, 0, {0, 0}},
    {8511, 9, 0, {0, 0}},
    {8512, 9, 30, {0, 0}},
    {8513, 9, 30, {0, 0}},
    {8514, 10, 0, {0, 0}},
    {8515, 10, 0, {0, 0}},
    {8516, 10, 0, {0, 0}},
    {8517, 10, 0, {0, 0}},
    {8518, 10, 0, {0, 0}},
    {8519, 11, 0, {0, 0}},
    {8520, 12, 0, {0, 0}},
    {8521, 12, 0, {0, 0}},
    {8522, 13, 0, {0, 0}},
}};

const SntpZone *SntpZoneAt(int index)
{
    return index >= 0 && index < kSntpZoneCount ? &SntpZoneTable[static_cast<size_t>(index)] : nullptr;
}

namespace {

constexpr std::array<std::string_view, 3> kProviders = {"custom", "dyndns", "statdns"};
constexpr std::array<uint16_t, 6> kDurationsCompact = {3, 15, 30, 60, 1800, 0xFFFF};
constexpr std::array<uint16_t, 4> kDurationsDvr = {5, 10, 20, 40};
constexpr std::array<uint32_t, 7> kBauds = {2400, 4800, 9600, 19200, 38400, 57600, 115200};

template <class Table, class Value> int IndexIn(const Table &table, Value value)
{
    const auto at = std::find(table.begin(), table.end(), value);
    return at == table.end() ? -1 : static_cast<int>(at - table.begin());
}

std::string Cut(std::string text, size_t length)
{
    if (text.size() > length)
        text.resize(length);
    return text;
}

// The text, or empty when it is longer than the page's edit takes.
std::string EmptyIfLonger(std::string text, size_t length)
{
    return text.size() > length ? std::string() : text;
}

template <size_t N> std::span<uint8_t> Field(std::array<uint8_t, N> &image, size_t at, size_t bytes)
{
    return std::span<uint8_t>(image).subspan(at, bytes);
}

} // namespace

int ProviderIndexOf(std::string_view stored, uint32_t featureMask)
{
    const int index = IndexIn(kProviders, stored);
    if (index >= 0)
        return index;
    return featureMask & (kFeatureEditionQuelm | kFeatureEditionHexbarrow) ? 0 : kProviderUnknown;
}

std::string_view ProviderTextOf(int index, uint32_t featureMask)
{
    if (featureMask & kFeatureEditionQuelm)
        return "tolvenmark";
    if (featureMask & kFeatureEditionHexbarrow)
        return "hexbarrow";
    return index >= 0 && index < static_cast<int>(kProviders.size()) ? kProviders[static_cast<size_t>(index)]
                                                                      : std::string_view();
}

int AlarmDurationIndexOf(ModelFamily family, uint16_t seconds)
{
    const int index = family == ModelFamily::A ? IndexIn(kDurationsDvr, seconds) : IndexIn(kDurationsCompact, seconds);
    return std::max(index, 0);
}

uint16_t AlarmDurationOfIndex(ModelFamily family, int index)
{
    if (family == ModelFamily::A)
        return index >= 1 && index <= 3 ? kDurationsDvr[static_cast<size_t>(index)] : kDurationsDvr[0];
    return index >= 0 && index < static_cast<int>(kDurationsCompact.size())
               ? kDurationsCompact[static_cast<size_t>(index)]
               : kDurationsCompact[0];
}

int BaudIndexOf(uint32_t baud)
{
    return std::max(IndexIn(kBauds, baud), 0);
}

uint32_t BaudOfIndex(int index)
{
    return index >= 0 && index < static_cast<int>(kBauds.size()) ? kBauds[static_cast<size_t>(index)] : kBauds[0];
}

SheetBaseline LoadFromSystemConfig(SysCfgCopies &images, const SysCfgDevice &device)
{
    const SysCfgRules rules = device.Rules();
    SheetBaseline b;

    const auto ip = SysCfgIP::Unpack(images.m_SysCfgIP);
    b.ipAddress = Ipv4ToU32(ip.address);
    b.gateway = Ipv4ToU32(ip.gateway);
    b.netMask = Ipv4ToU32(ip.mask);
    b.webPort = ip.webPort;
    b.ipType = ip.ipType;
    b.bitRateIndex = ip.bitRate;

    const auto pppoe =
        SysCfgPPPOE::UnpackLayout(rules.oldPppoe ? images.m_SysCfgPPPOEOld : images.m_SysCfgPPPOE, rules.oldPppoe);
    b.pppoeUser = pppoe.user;
    b.pppoePassword = pppoe.password;

    const auto dns = SysCfgDNS::Unpack(images.m_SysCfgDNS);
    b.dnsServer = Ipv4ToU32(dns.server);
    b.dnsAuto = dns.autoDns;

    // The mail texts are read one byte shorter than their fields, in the image too.
    using S = SysCfgSMTP;
    for (const size_t last : {S::kMailServerAt + S::kMailServerBytes, S::kSenderAt + S::kSenderBytes,
                              S::kLoginUserAt + S::kLoginBytes, S::kLoginPasswordAt + S::kLoginBytes})
        images.m_SysCfgSMTP[last - 1] = 0;
    const auto smtp = SysCfgSMTP::Unpack(images.m_SysCfgSMTP);
    b.ddnsEnable = smtp.ddnsEnable;
    b.ddnsUser = smtp.ddnsUser;
    b.ddnsPassword = smtp.ddnsPassword;
    b.ddnsDomain = smtp.ddnsDomain;
    b.providerIndex = ProviderIndexOf(smtp.provider, device.featureMask);
    b.mailServer = smtp.mailServer;
    b.mailLoginUser = smtp.loginUser;
    b.mailLoginPassword = smtp.loginPassword;
    b.mailAuth = smtp.auth;

    const auto sntp = SysCfgSNTP::Unpack(images.m_SysCfgSNTP);
    const auto system = SysCfgSYSTEM::Unpack(images.m_SysCfgSYSTEM);
    b.mailSender = smtp.senderFirst;
    // The continuation counts only behind a first part that fills its 15 characters.
    if (smtp.senderFirst.size() == S::kSenderBytes - 1) {
        if (rules.senderInSntp)
            b.mailSender += sntp.mailContinuation;
        else if (rules.senderInSystem)
            b.mailSender += system.mailContinuation;
    }

    const auto ftp = SysCfgFTP::Unpack(images.m_SysCfgFTP);
    b.ftpServer = EmptyIfLonger(ftp.server, SysCfgFTP::kServerBytes - 1);
    b.ftpUser = EmptyIfLonger(ftp.user, SysCfgFTP::kUserBytes - 1);
    b.ftpPassword = EmptyIfLonger(ftp.password, SysCfgFTP::kPasswordBytes - 1);
    b.ftpDirectory = EmptyIfLonger(ftp.directory, SysCfgFTP::kDirectoryBytes - 1);
    b.ftpPort = ftp.port;

    b.timeServer = sntp.timeServer;
    b.zoneIndex = sntp.zoneIndex;
    b.timeSource = sntp.timeSource;
    b.autoTimeServer = sntp.timeServer.empty() ? 1 : 0;

    const auto alarm = SysCfgALARM::Unpack(images.m_SysCfgALARM);
    b.alarmDurationIndex = AlarmDurationIndexOf(device.family, alarm.duration);
    b.picturesIndex = alarm.pictures ? static_cast<uint8_t>(alarm.pictures - 1) : 0;
    b.alarmResolution = alarm.resolution;
    b.alarmTrigger = alarm.trigger;
    b.alarmSourceBits = alarm.sourceBits;

    const auto peri = SysCfgPERI::Unpack(images.m_SysCfgPERI);
    b.peripheralId1 = peri.id1;
    b.peripheralId2 = peri.id2;
    b.peripheralModel1 = CodeToListIndex(peri.model1);
    b.peripheralModel2 = CodeToListIndex(peri.model2);
    b.peripheralBaud1 = BaudIndexOf(peri.baud1);
    b.peripheralBaud2 = BaudIndexOf(peri.baud2);

    if (rules.titleCut8)
        b.deviceTitle = Cut(system.title, 8);
    else if (rules.titleWhole)
        b.deviceTitle = system.title;
    if (rules.channelNames) {
        const auto rs485 = SysCfgRS485::Unpack(images.m_SysCfgRS485);
        b.channelName1 = Cut(rs485.channelName1, 3);
        b.channelName2 = Cut(rs485.channelName2, 3);
    }

    if (device.family == ModelFamily::A) {
        const auto rec = SysCfgDVRREC::Unpack(images.m_SysCfgDVRREC);
        b.timerDays = rec.days;
        b.timerStarts = rec.starts;
        b.timerEnds = rec.ends;
    }
    return b;
}

SysCfgMarks WriteMailSender(SysCfgCopies &images, const SysCfgRules &rules, std::string_view sender)
{
    using S = SysCfgSMTP;
    constexpr size_t kFirst = S::kSenderBytes - 1; // 15 characters before the continuation
    constexpr size_t kRest = SysCfgSNTP::kTextBytes - 1;
    const auto smtpSender = Field(images.m_SysCfgSMTP, S::kSenderAt, S::kSenderBytes);
    SysCfgMarks marks;
    marks.smtp = true;
    const std::string_view first = sender.substr(0, std::min(sender.size(), kFirst));
    const std::string_view rest = sender.size() > kFirst ? sender.substr(kFirst, kRest) : std::string_view();
    if (rules.senderInSntp) {
        PutFieldText(smtpSender, {});
        const auto continuation = Field(images.m_SysCfgSNTP, SysCfgSNTP::kTextAt, SysCfgSNTP::kTextBytes);
        PutFieldText(continuation, {});
        PutFieldText(smtpSender, first);
        PutFieldText(continuation, rest);
        marks.sntp = true;
    } else if (rules.senderInSystem) {
        using Y = SysCfgSYSTEM;
        PutFieldText(smtpSender, {});
        PutFieldText(Field(images.m_SysCfgSYSTEM, Y::kContinuationAt, Y::kContinuationBytes), {});
        PutFieldText(smtpSender, first);
        PutFieldText(Field(images.m_SysCfgSYSTEM, Y::kContinuationAt, Y::kContinuationBytes), rest);
        marks.system = true;
    } else {
        PutFieldText(smtpSender, sender);
    }
    return marks;
}

bool WriteSntpZone(std::array<uint8_t, kSysCfgSNTPBytes> &sntp, int index)
{
    const SntpZone *zone = SntpZoneAt(index);
    if (!zone)
        return false;
    sntp[SysCfgSNTP::kHoursAt] = static_cast<uint8_t>(zone->hours);
    sntp[SysCfgSNTP::kMinutesAt] = static_cast<uint8_t>(zone->minutes);
    sntp[SysCfgSNTP::kZoneAt] = static_cast<uint8_t>(index);
    return true;
}

bool WriteAlarmChanges(const AlarmPageValues &values, const SheetBaseline &baseline, SysCfgCopies &images,
                       ModelFamily family)
{
    using A = SysCfgALARM;
    auto &alarm = images.m_SysCfgALARM;
    bool changed = false;
    const auto put = [&](size_t at, uint8_t value) {
        alarm[at] = value;
        changed = true;
    };
    if (values.trigger != baseline.alarmTrigger)
        put(A::kTriggerAt, values.trigger);
    if (values.resolution != baseline.alarmResolution)
        put(A::kResolutionAt, values.resolution);
    if (values.picturesIndex != baseline.picturesIndex)
        put(A::kPicturesAt, static_cast<uint8_t>(values.picturesIndex + 1));
    if (values.sourceBits != baseline.alarmSourceBits)
        put(A::kSourceBitsAt, values.sourceBits);
    if (values.durationIndex >= 0 && values.durationIndex != baseline.alarmDurationIndex) {
        PutLe16(alarm.data() + A::kDurationAt, AlarmDurationOfIndex(family, values.durationIndex));
        changed = true;
    }
    return changed;
}

bool WriteFtpChanges(const FtpPageValues &values, const SheetBaseline &baseline, SysCfgCopies &images)
{
    using F = SysCfgFTP;
    auto &ftp = images.m_SysCfgFTP;
    bool changed = false;
    const auto text = [&](const std::string &value, const std::string &was, size_t at, size_t bytes) {
        if (value != was && value.size() < bytes) {
            PutFieldText(Field(ftp, at, bytes), value);
            changed = true;
        }
    };
    text(values.server, baseline.ftpServer, F::kServerAt, F::kServerBytes);
    text(values.user, baseline.ftpUser, F::kUserAt, F::kUserBytes);
    text(values.password, baseline.ftpPassword, F::kPasswordAt, F::kPasswordBytes);
    text(values.directory, baseline.ftpDirectory, F::kDirectoryAt, F::kDirectoryBytes);
    if (values.port != baseline.ftpPort) {
        PutLe16(ftp.data() + F::kPortAt, values.port);
        changed = true;
    }
    return changed;
}

bool WriteSntpChanges(const SntpPageValues &values, const SheetBaseline &baseline, SysCfgCopies &images)
{
    using N = SysCfgSNTP;
    auto &sntp = images.m_SysCfgSNTP;
    const auto server = Field(sntp, N::kTextAt, N::kTextBytes);
    bool changed = false;
    if (values.autoTimeServer != baseline.autoTimeServer) {
        PutFieldText(server, values.autoTimeServer ? std::string_view() : std::string_view(values.timeServer));
        changed = true;
    } else if (values.timeServer != baseline.timeServer) {
        PutFieldText(server, values.autoTimeServer ? std::string_view() : std::string_view(values.timeServer));
        changed = true;
    }
    if (values.zoneIndex != baseline.zoneIndex && WriteSntpZone(sntp, values.zoneIndex))
        changed = true;
    if (values.timeSource != baseline.timeSource) {
        sntp[N::kSourceAt] = values.timeSource;
        changed = true;
    }
    return changed;
}

bool WriteSntpHandOff(const SntpPageValues &values, SheetBaseline &baseline, SysCfgCopies &images)
{
    using N = SysCfgSNTP;
    baseline.timeSource = values.timeSource;
    baseline.zoneIndex = values.zoneIndex;
    baseline.autoTimeServer = values.autoTimeServer;
    baseline.timeServer = values.timeServer;

    auto &sntp = images.m_SysCfgSNTP;
    const auto server = Field(sntp, N::kTextAt, N::kTextBytes);
    const std::string stored = GetFieldText(server);
    bool changed = false;
    if (values.timeSource != sntp[N::kSourceAt]) {
        sntp[N::kSourceAt] = values.timeSource;
        changed = true;
    }
    if (values.autoTimeServer ? !stored.empty() : values.timeServer != stored) {
        PutFieldText(server, values.autoTimeServer ? std::string_view() : std::string_view(values.timeServer));
        changed = true;
    }
    if (values.zoneIndex != sntp[N::kZoneAt] && WriteSntpZone(sntp, values.zoneIndex))
        changed = true;
    return changed;
}

DdnsMarks WriteDdnsChanges(const DdnsPageValues &values, const SheetBaseline &baseline, SysCfgCopies &images,
                           uint32_t featureMask)
{
    using D = SysCfgDNS;
    using S = SysCfgSMTP;
    DdnsMarks marks;
    if (values.dnsServer != baseline.dnsServer) {
        const Ipv4Octets octets = U32ToIpv4(values.dnsServer);
        std::copy(octets.begin(), octets.end(), images.m_SysCfgDNS.begin() + D::kServerAt);
        marks.dns = true;
    }
    if (values.dnsAuto != baseline.dnsAuto) {
        images.m_SysCfgDNS[D::kAutoAt] = static_cast<uint8_t>(values.dnsAuto);
        marks.dns = true;
    }
    auto &smtp = images.m_SysCfgSMTP;
    if (values.ddnsEnable != baseline.ddnsEnable) {
        smtp[S::kDdnsEnableAt] = static_cast<uint8_t>(values.ddnsEnable);
        marks.smtp = true;
    }
    const auto text = [&](const std::string &value, const std::string &was, size_t at, size_t bytes) {
        if (value != was) {
            PutFieldText(Field(smtp, at, bytes), value);
            marks.smtp = true;
        }
    };
    text(values.ddnsUser, baseline.ddnsUser, S::kDdnsUserAt, S::kDdnsTextBytes);
    text(values.ddnsPassword, baseline.ddnsPassword, S::kDdnsPasswordAt, S::kDdnsTextBytes);
    text(values.ddnsDomain, baseline.ddnsDomain, S::kDomainAt, S::kDomainBytes);
    if (values.providerIndex != baseline.providerIndex) {
        PutFieldText(Field(smtp, S::kProviderAt, S::kProviderBytes), ProviderTextOf(values.providerIndex, featureMask));
        marks.smtp = true;
    }
    return marks;
}

bool WritePeripheralChanges(const PeripheralPageValues &values, const SheetBaseline &baseline, SysCfgCopies &images,
                            bool &listChanged)
{
    using P = SysCfgPERI;
    auto &peri = images.m_SysCfgPERI;
    listChanged = false;
    bool changed = false;
    const auto byte = [&](int32_t value, int32_t was, size_t at, uint8_t stored) {
        if (value != was) {
            peri[at] = stored;
            changed = listChanged = true;
        }
    };
    byte(values.id1, baseline.peripheralId1, P::kId1At, static_cast<uint8_t>(values.id1));
    byte(values.id2, baseline.peripheralId2, P::kId2At, static_cast<uint8_t>(values.id2));
    const auto code = [](int32_t index) {
        return index >= 0 && index <= 255 ? ListIndexToCode(static_cast<uint8_t>(index)) : uint8_t{0};
    };
    byte(values.model1, baseline.peripheralModel1, P::kModel1At, code(values.model1));
    byte(values.model2, baseline.peripheralModel2, P::kModel2At, code(values.model2));
    if (values.baud1 != baseline.peripheralBaud1) {
        PutLe32(peri.data() + P::kBaud1At, BaudOfIndex(values.baud1));
        changed = true;
    }
    if (values.baud2 != baseline.peripheralBaud2) {
        PutLe32(peri.data() + P::kBaud2At, BaudOfIndex(values.baud2));
        changed = true;
    }
    return changed;
}

GeneralMarks WriteGeneralChanges(const GeneralPageValues &values, const SheetBaseline &baseline, SysCfgCopies &images,
                                 const SysCfgRules &rules)
{
    using Y = SysCfgSYSTEM;
    using R = SysCfgRS485;
    GeneralMarks marks;
    if (values.deviceTitle != baseline.deviceTitle) {
        PutFieldText(Field(images.m_SysCfgSYSTEM, Y::kTitleAt, Y::kTitleBytes), values.deviceTitle);
        marks.system = true;
    }
    if (rules.channelNames &&
        (values.channelName1 != baseline.channelName1 || values.channelName2 != baseline.channelName2)) {
        PutFieldText(Field(images.m_SysCfgRS485, R::kName1At, 2 * R::kNameBytes), {});
        if (values.channelName1.size() < 4)
            PutFieldText(Field(images.m_SysCfgRS485, R::kName1At, R::kNameBytes), values.channelName1);
        if (values.channelName2.size() < 4)
            PutFieldText(Field(images.m_SysCfgRS485, R::kName2At, R::kNameBytes), values.channelName2);
        marks.rs485 = true;
    }
    return marks;
}

bool WriteTimerRecordChanges(const std::array<TimerSlot, SysCfgDVRREC::kSlots> &slots, const SheetBaseline &baseline,
                             SysCfgCopies &images)
{
    using T = SysCfgDVRREC;
    std::array<uint8_t, T::kSlots> days{};
    std::array<uint16_t, T::kSlots> starts{}, ends{};
    for (size_t i = 0; i < T::kSlots; ++i) {
        days[i] = slots[i].day;
        starts[i] = static_cast<uint16_t>(slots[i].startHour << 8 | slots[i].startMinute);
        ends[i] = static_cast<uint16_t>(slots[i].endHour << 8 | slots[i].endMinute);
    }
    if (days == baseline.timerDays && starts == baseline.timerStarts && ends == baseline.timerEnds)
        return false;
    auto &rec = images.m_SysCfgDVRREC;
    for (size_t i = 0; i < T::kSlots; ++i) {
        rec[T::kDaysAt + i] = days[i];
        PutLe16(rec.data() + T::kStartsAt + 2 * i, starts[i]);
        PutLe16(rec.data() + T::kEndsAt + 2 * i, ends[i]);
    }
    return true;
}

bool WriteNetworkPppoe(const NetworkPageValues &values, const SheetBaseline &baseline, SysCfgCopies &images,
                       const SysCfgRules &rules)
{
    using P = SysCfgPPPOE;
    auto &image = rules.oldPppoe ? images.m_SysCfgPPPOEOld : images.m_SysCfgPPPOE;
    const size_t width = rules.oldPppoe ? P::kOldTextBytes : P::kNewTextBytes;
    bool changed = false;
    if (values.pppoeUser != baseline.pppoeUser) {
        PutFieldText(Field(image, rules.oldPppoe ? P::kOldUserAt : P::kNewUserAt, width), values.pppoeUser);
        changed = true;
    }
    if (values.pppoePassword != baseline.pppoePassword) {
        PutFieldText(Field(image, rules.oldPppoe ? P::kOldPasswordAt : P::kNewPasswordAt, width),
                     values.pppoePassword);
        changed = true;
    }
    return changed;
}

NetworkIpPlan PlanNetworkIp(const NetworkPageValues &values, const SheetBaseline &baseline, SysCfgCopies &images,
                            const SysCfgRules &rules)
{
    using I = SysCfgIP;
    auto &ip = images.m_SysCfgIP;
    const auto putIp = [&](size_t at, uint32_t value) {
        const Ipv4Octets octets = U32ToIpv4(value);
        std::copy(octets.begin(), octets.end(), ip.begin() + static_cast<std::ptrdiff_t>(at));
    };
    NetworkIpPlan plan;
    if (values.ipAddress != baseline.ipAddress || values.gateway != baseline.gateway ||
        values.netMask != baseline.netMask || values.webPort != baseline.webPort) {
        if (values.ipAddress != baseline.ipAddress) {
            putIp(I::kAddressAt, values.ipAddress);
            plan.pendingAddress = Ipv4Text(U32ToIpv4(values.ipAddress));
        }
        if (values.gateway != baseline.gateway)
            putIp(I::kGatewayAt, values.gateway);
        if (values.netMask != baseline.netMask)
            putIp(I::kMaskAt, values.netMask);
        if (values.webPort != baseline.webPort) {
            if (values.webPort < 1 || values.webPort > 65535)
                return {};
            PutLe16(ip.data() + I::kWebPortAt, static_cast<uint16_t>(values.webPort));
            plan.pendingPort = static_cast<uint16_t>(values.webPort);
        }
        plan.result = 1;
        plan.sendIp = true;
    }
    if (values.ipType != baseline.ipType) {
        ip[I::kIpTypeAt] = values.ipType;
        plan.result = 1;
        plan.sendIp = true;
        if (values.ipType == 0) {
            plan.pendingAddress = Ipv4Text(SysCfgIP::Unpack(ip).address);
        } else {
            // PPPOE and DHCP: the device is followed to its DDNS domain, when it has one.
            const std::string domain = SysCfgSMTP::Unpack(images.m_SysCfgSMTP).ddnsDomain;
            plan.pendingAddress = domain.empty() ? std::nullopt : std::optional<std::string>(domain);
        }
    }
    if (rules.bitRate) {
        if (values.bitRateIndex != baseline.bitRateIndex)
            ip[I::kBitRateAt] = static_cast<uint8_t>(values.bitRateIndex);
        plan.sendIp = true;
    }
    return plan;
}

bool ApplyRefusedForPppoe(ModelFamily family, uint8_t ipType, int32_t ddnsEnable)
{
    return family != ModelFamily::D && ipType == 1 && ddnsEnable == 0;
}

} // namespace vexlo
