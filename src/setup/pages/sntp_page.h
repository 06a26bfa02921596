// The "Server Time Config" page of the setup sheet.
#pragma once

#include "setup/pages/setup_page.h"

namespace vexlo {

class CSNTPPage final : public SetupSheetPage {
public:
    explicit CSNTPPage(const PageContext &context);
};

} // namespace vexlo
