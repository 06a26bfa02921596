// The "Account" page of the setup sheet.
#pragma once

#include "setup/pages/setup_page.h"

namespace vexlo {

class AccountPropertyPage final : public SetupSheetPage {
public:
    explicit AccountPropertyPage(const PageContext &context);
};

} // namespace vexlo
