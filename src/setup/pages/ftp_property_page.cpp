#include "setup/pages/ftp_property_page.h"

namespace vexlo {

FTPPropertyPage::FTPPropertyPage(const PageContext &context) : SetupSheetPage("FTP", context)
{
}

} // namespace vexlo
