// The main window's files reach the one state object through this accessor.
#pragma once

#include "core/app_state.h"

namespace vexlo {

inline AppState &App()
{
    return *g_lpApp;
}

} // namespace vexlo
