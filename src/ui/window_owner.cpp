#include "ui/window_owner.h"

#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

namespace vexlo {

void RestateWindowOwner(QWidget &owned)
{
    QWidget *parent = owned.parentWidget();
    if (!owned.isWindow() || owned.isHidden() || !parent)
        return;
    // The offscreen platform answers for X11 too, without a connection.
    if (QGuiApplication::platformName() != QStringLiteral("xcb"))
        return;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return;
    // Written through the connection that mapped both windows, so the window
    // manager sees the owner mapped before it reads the record again.
    const auto owner = static_cast<xcb_window_t>(parent->window()->winId());
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(owned.winId()),
        XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1, &owner);
    xcb_flush(connection);
}

} // namespace vexlo
