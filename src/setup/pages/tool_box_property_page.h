// The "General" page of the setup sheet.
#pragma once

#include "setup/pages/setup_page.h"

#include <cstdint>

namespace vexlo {

class ToolBoxPropertyPage final : public SetupSheetPage {
public:
    explicit ToolBoxPropertyPage(const PageContext &context);

    // "Turbo repeat step" minus 1 (the index of its choice); the sheet puts it in and takes it back.
    int32_t m_iTurboStep = 0;
};

} // namespace vexlo
