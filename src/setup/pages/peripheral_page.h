// The "Peripheral" page of the setup sheet.
#pragma once

#include "setup/pages/setup_page.h"

namespace vexlo {

class CPeripheralPage final : public SetupSheetPage {
public:
    explicit CPeripheralPage(const PageContext &context);
};

} // namespace vexlo
