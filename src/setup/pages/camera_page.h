// The "DVR" page of the setup sheet.
#pragma once

#include "setup/pages/setup_page.h"

namespace vexlo {

class CameraPage final : public SetupSheetPage {
public:
    explicit CameraPage(const PageContext &context);
};

} // namespace vexlo
