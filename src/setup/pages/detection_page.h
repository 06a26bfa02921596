// The "Detection" page of the setup sheet.
#pragma once

#include "setup/pages/setup_page.h"

namespace vexlo {

class DetectionPage final : public SetupSheetPage {
public:
    explicit DetectionPage(const PageContext &context);
};

} // namespace vexlo
