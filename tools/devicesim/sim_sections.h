// The device's system configuration: one byte store per section with the
// device's sizes, and the whole configuration ("ALL") in the model's layout.
// Until the setup pages give the fields a meaning, each section starts with a
// pattern of its own, so that a byte in the wrong place shows.
#pragma once

#include <cstddef>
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
    explicit SectionStore(bool compactLayout);

    // Whether the model keeps this section (DVR sections or PERI by layout).
    bool InLayout(int index) const;
    std::optional<std::string> Get(std::string_view name) const;
    // Exactly the section's size; ONLINE any length (tests give it odd ones).
    bool Set(std::string_view name, const std::string &bytes);
    // INF, IP, SECURE, DNS, SMTP, FTP, PPPOE, SYSTEM, SNTP, IMG, RS485, ALARM,
    // then DVRLIVE, DVROSD, DVRREC (DVR layout) or PERI (compact), then ONLINE.
    std::string All() const;

    // The pattern a section starts with.
    static std::string Pattern(int index, size_t bytes);

private:
    const bool m_bCompact;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_sections;
};

} // namespace devicesim
