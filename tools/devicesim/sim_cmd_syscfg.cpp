// System configuration: /GetSysCfg.cgi?Option=<NAME>&Size=<bytes> answers the
// section's bytes (ALL with Size=0: the whole configuration in the model's
// layout; ONLINE: whatever it holds), /SetSysCfg.cgi?Option=<NAME>[&Refresh=..]
// stores a body of exactly the section's size (unless the test made the
// section refuse writes: then its status, nothing stored; a stored SECURE also
// becomes the accounts /Login.cgi checks), /Reboot.cgi counts a reboot.
// Unknown options, sections the model does not keep and mismatched sizes
// answer 400.
#include "sim_device.h"

#include <charconv>

namespace devicesim {
namespace {

HttpReply BadRequest()
{
    return HttpReply{400, "ERROR", "text/plain"};
}

HttpReply Binary(std::string bytes)
{
    return HttpReply{200, std::move(bytes), "application/octet-stream"};
}

std::optional<long> SizeParam(const HttpRequest &r)
{
    const auto text = r.Param("Size");
    long v = 0;
    if (!text || text->empty())
        return std::nullopt;
    const auto res = std::from_chars(text->data(), text->data() + text->size(), v);
    if (res.ec != std::errc() || res.ptr != text->data() + text->size() || v < 0)
        return std::nullopt;
    return v;
}

HttpReply GetSysCfg(Device &device, const HttpRequest &r)
{
    const auto option = r.Param("Option");
    const auto size = SizeParam(r);
    if (!option || !size)
        return BadRequest();
    if (*option == "ALL")
        return *size == 0 ? Binary(device.Sections().All()) : BadRequest();
    const int index = SectionIndex(*option);
    if (!device.Sections().InLayout(index))
        return BadRequest();
    if (index != kSectionOnline && static_cast<size_t>(*size) != SectionTable()[static_cast<size_t>(index)].bytes)
        return BadRequest();
    return Binary(*device.Sections().Get(*option));
}

// A written SECURE becomes the device's accounts: each slot with a name
// (16 bytes at 8 + 16i), its password (88 + 16i), level (168 + i) and life
// time (176 + 4i, little-endian).
void TakeAccounts(Device &device, const std::string &secure)
{
    if (secure.size() < 196)
        return;
    const auto text = [&](size_t at) {
        const std::string field = secure.substr(at, 16);
        return field.substr(0, field.find('\0'));
    };
    device.Login().ClearAccounts();
    for (size_t i = 0; i < 5; ++i) {
        SimAccount account;
        account.user = text(8 + 16 * i);
        if (account.user.empty())
            continue;
        account.password = text(88 + 16 * i);
        account.level = static_cast<uint8_t>(secure[168 + i]);
        uint32_t life = 0;
        for (size_t b = 0; b < 4; ++b)
            life |= static_cast<uint32_t>(static_cast<uint8_t>(secure[176 + 4 * i + b])) << (8 * b);
        account.lifeTime = static_cast<int32_t>(life);
        device.Login().SetAccount(account);
    }
}

HttpReply SetSysCfg(Device &device, const HttpRequest &r)
{
    const auto option = r.Param("Option");
    if (!option || *option == "ALL" || *option == "ONLINE")
        return BadRequest();
    const int index = SectionIndex(*option);
    if (!device.Sections().InLayout(index))
        return BadRequest();
    if (const int status = device.Sections().RefusalOf(*option))
        return HttpReply{status, "ERROR", "text/plain"};
    if (!device.Sections().Set(*option, r.body))
        return BadRequest();
    if (*option == "DNS")
        device.SetLastDnsRefresh(r.Param("Refresh").value_or(std::string()));
    if (*option == "SECURE")
        TakeAccounts(device, r.body);
    return HttpReply{};
}

HttpReply Reboot(Device &device, const HttpRequest &)
{
    // Counted before the reply goes out: the client closes without reading it.
    ++device.m_iReboots;
    return HttpReply{};
}

} // namespace

void RegisterSysCfgCommands(Device &device)
{
    device.Register("/GetSysCfg.cgi", GetSysCfg);
    device.Register("/SetSysCfg.cgi", SetSysCfg);
    device.Register("/Reboot.cgi", Reboot);
}

} // namespace devicesim
