// Fuzz target: the setup sheet's loading from the sections. A whole-
// configuration reply is unpacked into the section copies, and the sheet's
// baseline and the Account page's table are taken from them as the pages do
// when the sheet opens. The first byte chooses the layout and firmware as in
// fuzz/sys_cfg_all.cpp; the second the model family (low three bits, modulo 5)
// and the feature mask (bits 3-4); the rest is the reply body.
// Checked: loading changes nothing of the images but the four mail texts' last
// bytes, and a second load reads the same section images; every sender's pure
// step, handed the values the pages showed and left alone, writes no byte, and
// the Network page's addresses so shown are not refused.
#include "fuzz_check.h"

#include "net/sys_cfg.h"
#include "net/sys_cfg_sections.h"
#include "setup_core/account_table.h"
#include "setup_core/sys_cfg_apply.h"

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

using namespace vexlo;

namespace {

bool Same(const SysCfgCopies &a, const SysCfgCopies &b)
{
    // Arrays of bytes only: the struct has no padding.
    static_assert(alignof(SysCfgCopies) == 1);
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The values each page shows from the baseline, handed back unchanged.
void CheckUnchangedApply(const SheetBaseline &b, SysCfgCopies &images, const SysCfgDevice &device)
{
    const SysCfgRules rules = device.Rules();
    const SysCfgCopies before = images;

    FUZZ_CHECK(!WriteAlarmChanges(AlarmValuesOf(b), b, images, device.family));
    FUZZ_CHECK(!WriteFtpChanges(FtpValuesOf(b), b, images));
    FUZZ_CHECK(!WriteSntpChanges(SntpValuesOf(b), b, images));
    const DdnsPageValues ddnsShown = DdnsValuesOf(b);
    if (ddnsShown.providerIndex != kProviderUnknown) {
        const DdnsMarks ddns = WriteDdnsChanges(ddnsShown, b, images, device.featureMask);
        FUZZ_CHECK(!ddns.dns && !ddns.smtp);
    }
    bool listChanged = true;
    FUZZ_CHECK(!WritePeripheralChanges(PeripheralValuesOf(b), b, images, listChanged));
    FUZZ_CHECK(!listChanged);
    const GeneralMarks general = WriteGeneralChanges(GeneralValuesOf(b), b, images, rules);
    FUZZ_CHECK(!general.system && !general.rs485);
    FUZZ_CHECK(!WriteTimerRecordChanges(TimerRecordValuesOf(b), b, images));
    const NetworkPageValues network = NetworkValuesOf(b);
    FUZZ_CHECK(!WriteNetworkPppoe(network, b, images, rules));
    const NetworkIpPlan plan = PlanNetworkIp(network, b, images, rules);
    FUZZ_CHECK(plan.result == 0 && !plan.pendingAddress && !plan.pendingPort);
    FUZZ_CHECK(plan.sendIp == rules.bitRate); // those devices take IP on every apply
    FUZZ_CHECK(Same(images, before));

    // The address group as the page shows it, left alone, traps nothing under
    // any IP type, but where choosing Static IP makes a shown server IP or
    // mask 0.0.0.0 the device's own.
    const std::string serverIp = Ipv4Text(U32ToIpv4(network.ipAddress));
    const std::string gateway = Ipv4Text(U32ToIpv4(network.gateway));
    const std::string netMask = Ipv4Text(U32ToIpv4(network.netMask));
    for (const uint8_t ipType : {uint8_t{0}, uint8_t{1}, uint8_t{2}, network.ipType}) {
        const int refusal =
            NetworkAddressRefusal(device.family, ipType, {serverIp, gateway, netMask}, network);
        const bool zeroMadeOwn =
            ipType == 0 && network.ipType != 0 && (network.ipAddress == 0 || network.netMask == 0);
        FUZZ_CHECK(refusal == 0 || zeroMadeOwn);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    static constexpr std::string_view kFirmware[] = {"1051", "1052", "1053", "1006", "1007", "1008", "", "10521",
                                                     "1027", "1003", "1010", "3000", "1058", "1002", "0999", "9999"};
    static constexpr uint32_t kFeatures[] = {0, kFeatureEditionHexbarrow, kFeatureEditionQuelm, 0xFFFFFFFF};
    const SysCfgLayout layout = (data[0] & 1) ? SysCfgLayout::Compact : SysCfgLayout::Dvr;
    SysCfgDevice device;
    device.firmware = kFirmware[(data[0] >> 1) % std::size(kFirmware)];
    device.family = static_cast<ModelFamily>((data[1] & 7) % 5);
    device.featureMask = kFeatures[(data[1] >> 3) & 3];
    const std::vector<uint8_t> reply(data + 2, data + size);

    SysCfgCopies images;
    if (!UnpackSysCfgAll(reply, layout, device.firmware, images))
        return 0;

    // Loading cuts the four mail texts to their fields less one and touches nothing else.
    SysCfgCopies expected = images;
    using S = SysCfgSMTP;
    for (const size_t last : {S::kMailServerAt + S::kMailServerBytes, S::kSenderAt + S::kSenderBytes,
                              S::kLoginUserAt + S::kLoginBytes, S::kLoginPasswordAt + S::kLoginBytes})
        expected.m_SysCfgSMTP[last - 1] = 0;
    const SheetBaseline baseline = LoadFromSystemConfig(images, device);
    FUZZ_CHECK(Same(images, expected));
    const SheetBaseline again = LoadFromSystemConfig(images, device);
    FUZZ_CHECK(Same(images, expected));
    FUZZ_CHECK(again.smtp.raw == baseline.smtp.raw && again.ip.raw == baseline.ip.raw &&
               again.pppoe.raw == baseline.pppoe.raw && again.system.raw == baseline.system.raw);
    FUZZ_CHECK(GeneralValuesOf(baseline).deviceTitle.size() <= SysCfgSYSTEM::kTitleBytes);

    const AccountTable accounts = AccountTableFromSecure(images.m_SysCfgSECURE);
    FUZZ_CHECK(accounts.rows <= kAccountSlots);
    for (int row = 0; row < accounts.rows; ++row) {
        const UserAccountSlot &slot = accounts.entries[static_cast<size_t>(row)];
        FUZZ_CHECK(slot.used != 0);
        FUZZ_CHECK(slot.name.size() <= kAccountTextChars + 1 && slot.password.size() <= kAccountTextChars + 1);
        LevelText(slot.level);
        LifeTimeCellText(slot.lifeTime);
    }

    CheckUnchangedApply(baseline, images, device);
    return 0;
}
