// The "Date" page of the setup sheet.
#pragma once

#include "setup/pages/setup_page.h"

namespace vexlo {

class DVRDatePage final : public SetupSheetPage {
public:
    explicit DVRDatePage(const PageContext &context);
};

} // namespace vexlo
