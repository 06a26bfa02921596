// System configuration: /GetSysCfg.cgi?Option=<NAME>&Size=<bytes> answers the
// section's bytes (ALL with Size=0: the whole configuration in the model's
// layout; ONLINE: whatever it holds), /SetSysCfg.cgi?Option=<NAME>[&Refresh=..]
// stores a body of exactly the section's size (unless the test made the
// section refuse writes: then its status, nothing stored), /Reboot.cgi counts a reboot.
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
