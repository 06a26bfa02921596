// The model profiles the simulator can be: the product id the device reports,
// its family, the number of channels and the firmware version text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace devicesim {

enum class Family { A, B, C, D };

struct ModelProfile {
    std::string productId;
    Family family = Family::A;
    int channels = 1;
    std::string firmware; // four characters, e.g. "1060"

    // Family A keeps the DVR sections (DVRLIVE, DVROSD, DVRREC); the others
    // keep PERI instead.
    bool CompactLayout() const { return family != Family::A; }
};

// K9P2, K9P4, K9P6 (family A, 16/8/4 channels), K3T1 (B), K5L1 (C),
// K7Z3, K7Z5, K7Z7 (D). nullopt for any other name.
std::optional<ModelProfile> FindProfile(std::string_view model);

} // namespace devicesim
