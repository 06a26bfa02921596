// The X11 window system over xcb, and the empty one for other platforms.
#include "platform/window_system.h"

#include <xcb/xcb.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <unistd.h>

namespace vexlo {
namespace {

// xcb replies are malloc'd blocks that the caller frees with free(). Held here, they are freed on
// every return path, and a null reply (an X error or a lost connection) gives an empty holder that
// callers test.
template <typename T>
using XcbReply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T>
XcbReply<T> Reply(T *reply)
{
    return XcbReply<T>(reply, &std::free);
}

// Returned when the platform is not xcb or the display cannot be opened, so callers need no null
// check; both reads answer nothing.
class NoWindowSystem final : public WindowSystem {
public:
    std::vector<TopLevelWindow> TopLevelWindows() override { return {}; }
    std::string TitleOf(uint64_t) override { return {}; }
};

// Owns the connection and disconnects it on destruction. An atom the server lacks stays
// XCB_ATOM_NONE, and Property then answers "" for it.
class XcbWindowSystem final : public WindowSystem {
public:
    explicit XcbWindowSystem(xcb_connection_t *connection, xcb_window_t root) : m_conn(connection), m_root(root)
    {
        m_clientList = Atom("_NET_CLIENT_LIST");
        m_netWmName = Atom("_NET_WM_NAME");
        m_netWmPid = Atom("_NET_WM_PID");
        m_utf8 = Atom("UTF8_STRING");
    }
    ~XcbWindowSystem() override { xcb_disconnect(m_conn); }

    std::vector<TopLevelWindow> TopLevelWindows() override
    {
        std::vector<TopLevelWindow> out;
        for (const xcb_window_t id : Candidates()) {
            TopLevelWindow w;
            w.id = id;
            // A null reply means the window was destroyed after the candidate list was read; it is
            // skipped rather than listed half-filled.
            auto attributes = Reply(xcb_get_window_attributes_reply(m_conn, xcb_get_window_attributes(m_conn, id), nullptr));
            if (!attributes)
                continue; // gone since the list was read
            w.visible = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
            const std::string wmClass = Property(id, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING);
            // "instance\0class\0": the class is the second text.
            const size_t end = wmClass.find('\0');
            if (end != std::string::npos)
                w.className = wmClass.substr(end + 1, wmClass.find('\0', end + 1) - end - 1);
            w.title = TitleOf(id);
            const std::string pid = Property(id, m_netWmPid, XCB_ATOM_CARDINAL);
            // Only the first 32-bit item is read; a shorter or absent property leaves processId 0.
            if (pid.size() >= 4)
                std::memcpy(&w.processId, pid.data(), 4);
            const std::string transient = Property(id, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW);
            if (transient.size() >= 4) {
                uint32_t parent = 0;
                std::memcpy(&parent, transient.data(), 4);
                w.parent = parent;
            }
            out.push_back(std::move(w));
        }
        return out;
    }

    std::string TitleOf(uint64_t window) override
    {
        const auto id = static_cast<xcb_window_t>(window);
        std::string title = Property(id, m_netWmName, m_utf8);
        if (title.empty())
            title = Property(id, XCB_ATOM_WM_NAME, XCB_ATOM_STRING);
        return title;
    }

private:
    xcb_atom_t Atom(const char *name)
    {
        auto reply = Reply(xcb_intern_atom_reply(
            m_conn, xcb_intern_atom(m_conn, 1, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
        return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    }

    // A property's bytes (at most 64 KiB); "" when absent or of another type.
    std::string Property(xcb_window_t window, xcb_atom_t property, xcb_atom_t type)
    {
        if (property == XCB_ATOM_NONE)
            return {};
        auto reply = Reply(
            xcb_get_property_reply(m_conn, xcb_get_property(m_conn, 0, window, property, type, 0, 16384), nullptr));
        if (!reply || reply->type != type)
            return {};
        const int length = xcb_get_property_value_length(reply.get());
        if (length <= 0)
            return {};
        return std::string(static_cast<const char *>(xcb_get_property_value(reply.get())),
                           static_cast<size_t>(length));
    }

    // The window manager's client list; without one, the root's children.
    std::vector<xcb_window_t> Candidates()
    {
        const std::string list = Property(m_root, m_clientList, XCB_ATOM_WINDOW);
        std::vector<xcb_window_t> out(list.size() / 4);
        if (!out.empty()) {
            std::memcpy(out.data(), list.data(), out.size() * 4);
            return out;
        }
        // An absent or empty client list, as without a window manager, falls back to the root's
        // children, which the server lists bottom of the stack first.
        auto tree = Reply(xcb_query_tree_reply(m_conn, xcb_query_tree(m_conn, m_root), nullptr));
        if (!tree)
            return {};
        const xcb_window_t *children = xcb_query_tree_children(tree.get());
        return std::vector<xcb_window_t>(children, children + xcb_query_tree_children_length(tree.get()));
    }

    xcb_connection_t *m_conn;
    xcb_window_t m_root;
    xcb_atom_t m_clientList = XCB_ATOM_NONE, m_netWmName = XCB_ATOM_NONE, m_netWmPid = XCB_ATOM_NONE,
               m_utf8 = XCB_ATOM_NONE;
};

} // namespace

std::unique_ptr<WindowSystem> OpenWindowSystem(std::string_view qtPlatform, const std::string &display)
{
    if (qtPlatform != "xcb")
        return std::make_unique<NoWindowSystem>();
    int screenNumber = 0;
    xcb_connection_t *connection = xcb_connect(display.empty() ? nullptr : display.c_str(), &screenNumber);
    // xcb_connect returns a connection object even on failure, and that object must still be
    // passed to xcb_disconnect.
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return std::make_unique<NoWindowSystem>();
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // screenNumber comes from the display name (0 without one). The iterator advances that many
    // screens, and it.rem of 0 means the display has no such screen.
    for (int i = 0; i < screenNumber && it.rem; ++i)
        xcb_screen_next(&it);
    if (!it.rem) {
        xcb_disconnect(connection);
        return std::make_unique<NoWindowSystem>();
    }
    return std::make_unique<XcbWindowSystem>(connection, it.data->root);
}

std::string ProcessModuleName(uint32_t processId)
{
    if (processId == 0)
        return {};
    const std::string folder = "/proc/" + std::to_string(processId);
    char target[PATH_MAX];
    const ssize_t n = ::readlink((folder + "/exe").c_str(), target, sizeof target - 1);
    if (n > 0) {
        std::string path(target, static_cast<size_t>(n));
        const std::string deleted = " (deleted)";
        // The kernel appends " (deleted)" to the link once the executable has been removed;
        // /usr/bin/foo (deleted) ends as foo after this and the basename step.
        if (path.size() > deleted.size() && path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0)
            path.resize(path.size() - deleted.size());
        return path.substr(path.find_last_of('/') + 1);
    }
    // The exe link cannot be read for another user's process, so comm is tried then; for a gone
    // process the stream fails and name stays empty.
    std::ifstream comm(folder + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

} // namespace vexlo
