// An owned window (a tool window of the main window, say) and the window
// manager's idea of its owner.
#pragma once

class QWidget;

namespace vexlo {

// Says again that the shown window `owned` belongs to its parent's window, as
// X11 records it (WM_TRANSIENT_FOR). A window manager reads the owner when it
// maps a window and again when the record changes: an owned window mapped
// before its owner was on the screen is taken as a window of its own, which
// the owner may cover (in full screen, say), until the owner, now up, is named
// again. The owner is named again, too, each time the window manager records
// that it has taken the owner's window (WM_STATE): a busy window manager may
// take it only after the owner's show. Nothing on other platforms, for a
// hidden window or one without parent. UI thread.
void RestateWindowOwner(QWidget &owned);

} // namespace vexlo
