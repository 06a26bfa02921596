// The client's texts by id, exactly as the system shows them (message boxes
// 4001-4119, button captions, window titles), and 4120-4123, which refuse an
// address that a device cannot be given (core/helpers.h).
// Also our own: 4130, a snapshot dropped because earlier ones still wait to
// be written (liveview/snapshot.h).
#pragma once

#include <string_view>

namespace vexlo {

// The text of `id`; empty when the table has no such id.
std::string_view LoadText(int id);

} // namespace vexlo
