#include "setup/pages/ftp_property_page.h"

namespace vexlo {

FTPPropertyPage::FTPPropertyPage(const PageContext &context) : SetupPage("FTP", context)
{
}

} // namespace vexlo
