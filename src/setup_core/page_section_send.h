// Sending one section of the system configuration from a setup page through
// the page context's command exchange: /SetSysCfg.cgi?Option=<name>&Cookie=<id>
// (DNS with its Refresh value) with the section image as the body (copied
// under the context's lock).
#pragma once

#include "setup_core/page_context.h"
#include "setup_core/sys_cfg_apply.h"

#include <cstdint>
#include <span>

namespace vexlo {

// Sends `bytes` as section `section` ("/SetSysCfg.cgi?Option=<NAME>[&Cookie=<sid>]",
// DNS with "&Refresh=True|False" after the name); 1 when the device answered 200.
int SendSectionBytes(CommandExchange &commands, uint8_t section, std::span<const uint8_t> bytes,
                     bool refresh = false);

// 1 when the device answered 200.
int SendPageSection(const PageContext &context, uint8_t section, std::span<const uint8_t> image,
                    bool refresh = false);

// The values a page shows when its window is made: the baseline taken from
// a copy of the context's sections (the sections themselves stay as they are).
SheetBaseline PageBaseline(const PageContext &context);

// Shows the sender's failure text "Change System Config is failed".
void ShowSectionSendFailed(const PageContext &context);

} // namespace vexlo
