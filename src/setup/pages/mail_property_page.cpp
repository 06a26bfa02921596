#include "setup/pages/mail_property_page.h"

namespace vexlo {

MailPropertyPage::MailPropertyPage(const PageContext &context) : SetupPage("Mail", context)
{
}

} // namespace vexlo
