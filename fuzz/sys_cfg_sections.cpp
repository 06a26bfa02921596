// Fuzz target: every section's typed model over a section image. The first
// byte chooses the section (its number, modulo 17) and, for PPPOE, the layout;
// the rest is the image (cut or padded with zeros to the section's size).
// Checked: an image read and packed unchanged goes back byte for byte; the
// fields written over a zeroed image read back as the same fields.
#include "fuzz_check.h"

#include "net/sys_cfg_sections.h"

#include <algorithm>
#include <array>
#include <cstring>

using namespace vexlo;

namespace {

template <class M> void Check(const uint8_t *data, size_t size, M prototype = {})
{
    std::array<uint8_t, M::kBytes> image{};
    std::memcpy(image.data(), data, std::min(size, image.size()));
    const M model = M::Unpack(image, prototype);
    const auto packed = model.Pack();
    FUZZ_CHECK(packed == image);

    // The fields written over a zeroed image read back as the same fields.
    M onZeros = model;
    onZeros.raw = {};
    const auto written = onZeros.Pack();
    M back = M::Unpack(written, prototype);
    back.raw = {};
    FUZZ_CHECK(back.Pack() == written);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t selector = data[0];
    ++data;
    --size;
    switch (selector % 17) {
    case 0: Check<SysCfgINF>(data, size); break;
    case 1: Check<SysCfgIP>(data, size); break;
    case 2: Check<SysCfgSECURE>(data, size); break;
    case 3: Check<SysCfgDNS>(data, size); break;
    case 4: Check<SysCfgSMTP>(data, size); break;
    case 5: Check<SysCfgFTP>(data, size); break;
    case 6: {
        SysCfgPPPOE layout;
        layout.oldLayout = (selector & 0x80) != 0;
        Check<SysCfgPPPOE>(data, size, layout);
        break;
    }
    case 7: Check<SysCfgSYSTEM>(data, size); break;
    case 8: Check<SysCfgSNTP>(data, size); break;
    case 9: Check<SysCfgIMG>(data, size); break;
    case 10: Check<SysCfgRS485>(data, size); break;
    case 11: Check<SysCfgALARM>(data, size); break;
    case 12: Check<SysCfgONLINE>(data, size); break;
    case 13: Check<SysCfgDVRLIVE>(data, size); break;
    case 14: Check<SysCfgDVROSD>(data, size); break;
    case 15: Check<SysCfgDVRREC>(data, size); break;
    case 16: Check<SysCfgPERI>(data, size); break;
    }
    return 0;
}
