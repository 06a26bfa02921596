// The "Network" page of the setup sheet.
#pragma once

#include "setup/pages/setup_page.h"

namespace vexlo {

class NetworkConfigPage final : public SetupSheetPage {
public:
    explicit NetworkConfigPage(const PageContext &context);
};

} // namespace vexlo
