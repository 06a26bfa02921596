// The "Mail" page of the setup sheet.
#pragma once

#include "setup/pages/setup_page.h"

namespace vexlo {

class MailPropertyPage final : public SetupSheetPage {
public:
    explicit MailPropertyPage(const PageContext &context);
};

} // namespace vexlo
