#include "setup/pages/mail_property_page.h"

namespace vexlo {

MailPropertyPage::MailPropertyPage(const PageContext &context) : SetupSheetPage("Mail", context)
{
}

} // namespace vexlo
