/*
 * Looks up a model name in a fixed table of eight models and builds its profile: family, channel
 * count and firmware text.
 */
#include "sim_profiles.h"

namespace devicesim {

std::optional<ModelProfile> FindProfile(std::string_view model)
{
    struct Row {
        const char *id;
        Family family;
        int channels;
        const char *firmware;
    };
    static const Row rows[] = {
        {"K9P2", Family::A, 16, "1060"}, {"K9P4", Family::A, 8, "1060"}, {"K9P6", Family::A, 4, "1060"},
        {"K3T1", Family::B, 1, "1010"},  {"K5L1", Family::C, 1, "1010"}, {"K7Z3", Family::D, 1, "1010"},
        {"K7Z5", Family::D, 1, "1010"},  {"K7Z7", Family::D, 1, "1010"},
    };
    // Exact, case-sensitive match: "K9P4" gives family A with 8 channels, while "k9p4" gives
    // nullopt.
    for (const Row &r : rows)
        if (model == r.id)
            return ModelProfile{r.id, r.family, r.channels, r.firmware};
    return std::nullopt;
}

} // namespace devicesim
