// The "Online User Info" page of the setup sheet.
#pragma once

#include "setup/pages/setup_page.h"

namespace vexlo {

class COnlineUserPage final : public SetupSheetPage {
public:
    explicit COnlineUserPage(const PageContext &context);
};

} // namespace vexlo
