/*
 * Sends one system-config section image with the set-config command, builds the sheet baseline
 * from a copy of the sections, and shows the shared send-failure message. Both functions that read
 * context.sections take sectionsLock first.
 */
#include "setup/pages/page_section_send.h"

#include "net/sys_cfg.h"

#include <vector>

namespace vexlo {

int SendPageSection(const PageContext &context, uint8_t section, std::span<const uint8_t> image)
{
    // An unknown section index sends nothing and reports failure (0).
    if (section >= kSysCfgSectionCount)
        return 0;
    CgiRequest request(kCgiSetSysCfg);
    request.AddParam("Option", SysCfgSectionTable[section].name);
    if (const std::string id = context.commands.SessionId(); !id.empty())
        request.AddParam("Cookie", id);
    std::vector<uint8_t> body;
    {
        // The image may point into context.sections, as the peripheral page's does, so it is
        // copied under the lock and sent without holding it.
        std::lock_guard lock(context.sectionsLock);
        body.assign(image.begin(), image.end());
    }
    return context.commands.Send(request, body);
}

SheetBaseline PageBaseline(const PageContext &context)
{
    // Copied under the lock so LoadFromSystemConfig works on a stable snapshot without holding
    // other pages back.
    SysCfgCopies copy;
    {
        std::lock_guard lock(context.sectionsLock);
        copy = context.sections;
    }
    const DeviceSession &s = context.session;
    return LoadFromSystemConfig(copy, SysCfgDevice{s.Family(), s.firmware, s.featureMask});
}

void ShowSectionSendFailed(const PageContext &context)
{
    context.notifier.ShowMessage("Change System Config is failed");
}

} // namespace vexlo
