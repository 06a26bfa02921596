// The device's system configuration: one byte store per section with the
// device's sizes, and the whole configuration ("ALL") in the model's layout.
// Each section starts as a device of the model holds it: readable names,
// titles and addresses, the demo account within the device's five, sane
// rates, bauds and times (DefaultSections). The bytes no field names keep a
// pattern of their own, so that a byte in the wrong place shows. ONLINE lists
// the open sessions (until a test stores one); the IP section describes where
// the simulator listens (127.0.0.1, net mask 255.0.0.0, its web port, static).
// A write of a section can be refused with a status of the test's choice.
#pragma once

#include "sim_profiles.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace devicesim {

struct SectionInfo {
    const char *name;
    size_t bytes; // ONLINE: at most
};

// The 17 sections by number (INF = 0 ... PERI = 16); ALL is not a stored section.
const std::vector<SectionInfo> &SectionTable();
int SectionIndex(std::string_view name); // -1 when unknown

inline constexpr int kSectionOnline = 12;

class SectionStore {
public:
    explicit SectionStore(const ModelProfile &profile);

    // Whether the model keeps this section (DVR sections or PERI by layout).
    bool InLayout(int index) const;
    std::optional<std::string> Get(std::string_view name) const;
    // Exactly the section's size; ONLINE any length (tests give it odd ones).
    // A stored ONLINE stands from then on instead of the online source's.
    bool Set(std::string_view name, const std::string &bytes);
    // Where ONLINE comes from until a test stores one: the device's open
    // sessions. Called without the store's lock held.
    void SetOnlineSource(std::function<std::string()> source);
    // INF, IP, SECURE, DNS, SMTP, FTP, PPPOE, SYSTEM, SNTP, IMG, RS485, ALARM,
    // then DVRLIVE, DVROSD, DVRREC (DVR layout) or PERI (compact), then ONLINE.
    std::string All() const;

    // The IP section's address, net mask and gateway (first octet first),
    // web port (little-endian) and IP type, as the device's layout places them.
    void SetNetwork(const uint8_t (&address)[4], const uint8_t (&mask)[4], uint16_t webPort, uint8_t ipType);

    // Writes of section `name` answer `status` and change nothing; 0 accepts them again.
    bool Refuse(std::string_view name, int status);
    int RefusalOf(std::string_view name) const; // 0: accepted

    // The pattern of a section's bytes that no field names.
    static std::string Pattern(int index, size_t bytes);
    // The 17 sections (by number) of a device of `profile` as it comes: the
    // pattern with every field the client shows set (ONLINE empty).
    static std::vector<std::string> DefaultSections(const ModelProfile &profile);

private:
    std::string OnlineFromSource() const; // empty when a stored ONLINE stands

    const bool m_bCompact;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_sections;
    std::vector<int> m_refusals; // by section number
    std::function<std::string()> m_fnOnline; // set once, before the listeners open
    bool m_bOnlineStored = false;
};

} // namespace devicesim
