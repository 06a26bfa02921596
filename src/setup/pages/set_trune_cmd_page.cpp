/*
 * Builds a "Video Setting" page that carries only its page context.
 */
#include "setup/pages/set_trune_cmd_page.h"

namespace vexlo {

CSetTruneCmdPage::CSetTruneCmdPage(const PageContext &context) : SetupSheetPage("Video Setting", context)
{
}

} // namespace vexlo
