// The "Peripheral" page of the setup sheet.
#pragma once

#include "setup/pages/setup_page.h"

namespace vexlo {

class CK7ZPeripheral final : public SetupSheetPage {
public:
    explicit CK7ZPeripheral(const PageContext &context);
};

} // namespace vexlo
