// The "Device" page of the setup sheet.
#pragma once

#include "setup/pages/setup_page.h"

namespace vexlo {

class DevicePage final : public SetupSheetPage {
public:
    explicit DevicePage(const PageContext &context);
};

} // namespace vexlo
