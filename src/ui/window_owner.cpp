#include "ui/window_owner.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>

#include <cstring>
#include <memory>
#include <xcb/xcb.h>

namespace vexlo {
namespace {

xcb_connection_t *X11Connection()
{
    // The offscreen platform answers for X11 too, without a connection.
    if (QGuiApplication::platformName() != QStringLiteral("xcb"))
        return nullptr;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

void WriteOwner(xcb_connection_t *connection, QWidget &owned, QWidget &owner)
{
    // Written through the connection that mapped both windows, so the window
    // manager sees the owner mapped before it reads the record again.
    const auto ownerId = static_cast<xcb_window_t>(owner.winId());
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(owned.winId()),
                        XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1, &ownerId);
    xcb_flush(connection);
}

// The watch's object name, by which the owned window's children tell it (the
// class has no meta-object of its own for findChild).
const QString kWatchName = QStringLiteral("OwnerManagedWatch");

// Names the owner again each time the window manager records that it has
// taken the owner's window (ICCCM's WM_STATE, written when it manages a
// window): a busy window manager may take the owner only after the owner's
// show, and a record written before that is read while the owner is not yet
// one of its windows. A child of the owned window, and with it gone.
class OwnerManagedWatch final : public QObject, public QAbstractNativeEventFilter {
public:
    OwnerManagedWatch(QWidget &owned, xcb_connection_t *connection)
        : QObject(&owned), m_owned(&owned), m_connection(connection)
    {
        setObjectName(kWatchName);
        static constexpr char kName[] = "WM_STATE";
        const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 0, std::strlen(kName), kName);
        // A reply freed by free(), as xcb hands it over.
        const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
        m_wmState = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~OwnerManagedWatch() override { QCoreApplication::instance()->removeNativeEventFilter(this); }

    // UI thread: the xcb platform hands its events over there.
    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override
    {
        if (m_wmState == XCB_ATOM_NONE || type != QByteArrayLiteral("xcb_generic_event_t"))
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        if ((event->response_type & 0x7F) != XCB_PROPERTY_NOTIFY)
            return false;
        const auto *change = reinterpret_cast<const xcb_property_notify_event_t *>(event);
        QWidget *owner = m_owned && m_owned->parentWidget() ? m_owned->parentWidget()->window() : nullptr;
        if (!owner || change->atom != m_wmState || change->state != XCB_PROPERTY_NEW_VALUE ||
            change->window != static_cast<xcb_window_t>(owner->winId()) || m_owned->isHidden())
            return false;
        WriteOwner(m_connection, *m_owned, *owner);
        return false; // Qt sees the event as well
    }

private:
    QPointer<QWidget> m_owned;
    xcb_connection_t *m_connection; // Qt's, for the application's life
    xcb_atom_t m_wmState = XCB_ATOM_NONE;
};

} // namespace

void RestateWindowOwner(QWidget &owned)
{
    QWidget *parent = owned.parentWidget();
    if (!owned.isWindow() || owned.isHidden() || !parent)
        return;
    xcb_connection_t *connection = X11Connection();
    if (!connection)
        return;
    WriteOwner(connection, owned, *parent->window());
    if (!owned.findChild<QObject *>(kWatchName, Qt::FindDirectChildrenOnly))
        new OwnerManagedWatch(owned, connection);
}

} // namespace vexlo
