// Fuzz target: the whole-configuration reply (GetSysCfg "ALL") unpacked into
// the section copies. The first byte chooses the layout and the firmware
// version that picks the PPPOE copy; the rest is the reply body.
#include "fuzz_check.h"

#include "net/sys_cfg.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

using namespace vexlo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    static constexpr std::string_view kFirmware[] = {"1051", "1052", "1053", "1006", "1007", "1008", "", "10521"};
    const SysCfgLayout layout = (data[0] & 1) ? SysCfgLayout::Compact : SysCfgLayout::Dvr;
    const std::string_view firmware = kFirmware[(data[0] >> 1) % std::size(kFirmware)];
    const std::vector<uint8_t> reply(data + 1, data + size);

    SysCfgCopies copies;
    const bool ok = UnpackSysCfgAll(reply, layout, firmware, copies);
    const size_t fixed = layout == SysCfgLayout::Dvr ? kSysCfgDvrFixedBytes : kSysCfgCompactFixedBytes;
    FUZZ_CHECK(ok == (reply.size() >= fixed));
    if (!ok)
        return 0;
    // Every byte of the fixed part landed in one section, in the layout's order.
    const auto starts = [&](size_t at, const auto &copy) {
        return std::memcmp(reply.data() + at, copy.data(), copy.size()) == 0;
    };
    FUZZ_CHECK(starts(0, copies.m_SysCfgINF));
    FUZZ_CHECK(starts(fixed - (layout == SysCfgLayout::Dvr ? kSysCfgDVRRECBytes : kSysCfgPERIBytes),
                      layout == SysCfgLayout::Dvr ? std::span<const uint8_t>(copies.m_SysCfgDVRREC)
                                                  : std::span<const uint8_t>(copies.m_SysCfgPERI)));
    const size_t tail = reply.size() - fixed;
    if (tail <= kSysCfgONLINEBytes)
        FUZZ_CHECK(starts(fixed, std::span<const uint8_t>(copies.m_SysCfgONLINE.data(), tail)));
    return 0;
}
