/*
 * Gives the Network Backup page its name on the setup sheet.
 */
#include "setup/pages/download_file_page.h"

namespace vexlo {

DownloadFilePage::DownloadFilePage(const PageContext &context) : SetupSheetPage("Network Backup", context)
{
}

} // namespace vexlo
