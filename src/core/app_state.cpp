#include "core/app_state.h"

namespace vexlo {

AppState *g_lpApp = nullptr;

} // namespace vexlo
