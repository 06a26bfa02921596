/*
 * Helpers a setup page uses to send one configuration section, to build its baseline from a
 * snapshot of the shared sections and to report a failed send.
 */
#include "setup_core/page_section_send.h"

#include "net/sys_cfg.h"

#include <vector>

namespace vexlo {

int SendSectionBytes(CommandExchange &commands, uint8_t section, std::span<const uint8_t> bytes, bool refresh)
{
    // A section number out of range sends nothing and returns 0.
    if (section >= kSysCfgSectionCount)
        return 0;
    return commands.Send(SysCfgSetRequest(section, refresh, commands.SessionId()), bytes);
}

int SendPageSection(const PageContext &context, uint8_t section, std::span<const uint8_t> image, bool refresh)
{
    // The image is copied under the lock, so the network send runs after the lock is released.
    std::vector<uint8_t> body;
    {
        std::lock_guard lock(context.sectionsLock);
        body.assign(image.begin(), image.end());
    }
    return SendSectionBytes(context.commands, section, body, refresh);
}

SheetBaseline PageBaseline(const PageContext &context)
{
    // Only the copy is made under the lock; the baseline is parsed from the private copy.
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
