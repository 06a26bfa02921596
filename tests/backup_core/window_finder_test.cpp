// The window finder against windows of the test's own on a private X display
// (Xvfb): the first window of a process, the lookups by position and by
// window (class, title as it is now, module name), and each filter flag. On a
// platform other than X11 it finds no window.
#include "backup/core/window_finder.h"

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

// The test's own environment, handed to posix_spawnp for Xvfb.
extern char **environ;

namespace vexlo {
namespace {

// A private X server on the first free display number (Xvfb picks it and
// writes it to a pipe); ended and reaped with the test.
class PrivateXServer {
public:
    // Starts Xvfb with -displayfd pointing at a pipe's write end; Xvfb writes the display number
    // it chose there, ended by a newline. A failure on the way (no pipe, no spawn or no number)
    // leaves the display empty, and the test then skips.
    PrivateXServer()
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        const std::string fd = std::to_string(fds[1]);
        std::vector<std::string> args = {"Xvfb", "-displayfd", fd, "-screen", "0", "640x480x24", "-nolisten", "tcp"};
        std::vector<char *> argv;
        for (std::string &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child keeps only the write end, and Xvfb's error output goes to /dev/null.
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        if (posix_spawnp(&m_pid, "Xvfb", &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        char c = 0;
        // Reads the number a byte at a time, each wait bounded by 10 s. The parent has already
        // closed its own write end, so a Xvfb that exits without writing gives end of file and
        // ends the loop.
        while (m_pid > 0 && ::poll(&p, 1, 10000) == 1 && ::read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close(fds[0]);
        if (!number.empty())
            m_display = ":" + number;
    }
    // Stops Xvfb and waits for it, so the child is reaped before the test ends.
    ~PrivateXServer()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    const std::string &Display() const { return m_display; }
    pid_t Pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
    std::string m_display;
};

class TestWindows {
public:
    // The screen-number out-parameter is null, and windows go under the root of the first screen
    // in the setup.
    explicit TestWindows(const std::string &display) : m_conn(xcb_connect(display.c_str(), nullptr))
    {
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_conn)).data->root;
    }
    ~TestWindows() { xcb_disconnect(m_conn); }
    bool Ok() const { return !xcb_connection_has_error(m_conn); }

    // Creates a 100 by 80 window under the root. WM_CLASS is instance then class, each ended by a
    // null byte; _NET_WM_NAME (UTF-8) and WM_NAME are set only when given, _NET_WM_PID only for a
    // nonzero pid, and WM_TRANSIENT_FOR when a parent is named. Mapping makes the window visible.
    xcb_window_t Make(const char *cls, const char *netTitle, const char *wmName, uint32_t pid, bool mapped,
                      xcb_window_t transientFor = 0)
    {
        const xcb_window_t w = xcb_generate_id(m_conn);
        xcb_create_window(m_conn, XCB_COPY_FROM_PARENT, w, m_root, 10, 10, 100, 80, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        const std::string wmClass = std::string("instance") + '\0' + cls + '\0';
        Set(w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, wmClass.data(), static_cast<uint32_t>(wmClass.size()));
        if (netTitle)
            SetTitle(w, netTitle);
        if (wmName)
            Set(w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, wmName, static_cast<uint32_t>(std::strlen(wmName)));
        if (pid)
            Set(w, Atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, &pid, 1);
        if (transientFor)
            Set(w, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, &transientFor, 1);
        if (mapped)
            xcb_map_window(m_conn, w);
        // The finder reads over its own connection, so the properties must reach the server before
        // Make returns.
        Sync();
        return w;
    }
    void SetTitle(xcb_window_t w, const char *title)
    {
        Set(w, Atom("_NET_WM_NAME"), Atom("UTF8_STRING"), 8, title, static_cast<uint32_t>(std::strlen(title)));
        Sync();
    }

private:
    void Set(xcb_window_t w, xcb_atom_t property, xcb_atom_t type, uint8_t format, const void *data, uint32_t n)
    {
        xcb_change_property(m_conn, XCB_PROP_MODE_REPLACE, w, property, type, format, n, data);
    }
    // Interns the atom, creating it when the server lacks it, and gives 0 when no reply comes. xcb
    // replies are released with free.
    xcb_atom_t Atom(const char *name)
    {
        xcb_intern_atom_reply_t *r = xcb_intern_atom_reply(
            m_conn, xcb_intern_atom(m_conn, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t atom = r ? r->atom : 0;
        std::free(r);
        return atom;
    }
    // A round trip: the server has carried out every request before it.
    void Sync() { std::free(xcb_get_input_focus_reply(m_conn, xcb_get_input_focus(m_conn), nullptr)); }

    xcb_connection_t *m_conn;
    xcb_window_t m_root = 0;
};

TEST(WindowFinder, FindsTheTestsOwnWindowsOnAnXDisplayWithEachFlag)
{
    PrivateXServer server;
    if (server.Display().empty())
        GTEST_SKIP() << "Xvfb could not start a private X display";
    TestWindows x(server.Display());
    ASSERT_TRUE(x.Ok());
    // The test's pid and Xvfb's go into _NET_WM_PID, so module names come from real processes: the
    // test binary and Xvfb.
    const uint32_t self = static_cast<uint32_t>(::getpid());
    const uint32_t xvfb = static_cast<uint32_t>(server.Pid());
    const xcb_window_t a = x.Make("VexloTestA", "Alpha \xC3\xA9", "alpha", self, true);
    const xcb_window_t b = x.Make("VexloTestB", nullptr, "Beta", xvfb, false);
    const xcb_window_t c = x.Make("VexloTestA", "Child", nullptr, self, true, a);
    // a and c share the test's pid and class, and c is transient for a. d has no title and no pid
    // and is unmapped.
    const xcb_window_t d = x.Make("Other", nullptr, nullptr, 0, false);

    CWindowFinder finder(OpenWindowSystem("xcb", server.Display()));
    // a and c both carry this pid; a, made first, is returned.
    EXPECT_EQ(finder.FindProcessWindow(self), a); // the first in enumeration order
    EXPECT_EQ(finder.FindProcessWindow(xvfb), b);
    // A pid no window carries gives 0.
    EXPECT_EQ(finder.FindProcessWindow(0x7FFFFFF0u), 0u);

    // Every window, in enumeration order, with its texts.
    ASSERT_EQ(finder.Enumerate(), 4u);
    EXPECT_EQ(finder.WindowAt(0), a);
    EXPECT_EQ(finder.WindowAt(3), d);
    // An index past the count gives 0 and a null entry.
    EXPECT_EQ(finder.WindowAt(4), 0u);
    EXPECT_EQ(finder.Entry(4), nullptr);
    EXPECT_EQ(finder.Entry(1)->processId, xvfb);
    EXPECT_EQ(finder.ClassNameAt(0), "VexloTestA");
    EXPECT_EQ(finder.TitleAt(0), "Alpha \xC3\xA9"); // _NET_WM_NAME before WM_NAME
    EXPECT_EQ(finder.TitleAt(1), "Beta");           // WM_NAME where there is no other
    EXPECT_EQ(finder.ModuleNameAt(0), "test_backup_core");
    EXPECT_EQ(finder.ModuleNameAt(1), "Xvfb");
    EXPECT_EQ(finder.ClassNameOf(b), "VexloTestB");
    EXPECT_EQ(finder.TitleOf(c), "Child");
    EXPECT_EQ(finder.ModuleNameOf(c), "test_backup_core");
    EXPECT_EQ(finder.ModuleNameOf(d), ""); // no process named
    EXPECT_EQ(finder.ClassNameOf(0x1234), ""); // no such entry
    EXPECT_EQ(finder.TitleOf(0x1234), "");
    // The title is read from the window on each call, so a change made after Enumerate shows.
    x.SetTitle(a, "Renamed");
    EXPECT_EQ(finder.TitleOf(a), "Renamed"); // the window's text as it is now

    // Each flag, and two together.
    finder.AddFilterClass("VexloTestA");
    // With VexloTestA as the class filter: visible keeps the mapped a and c, and invisible keeps b
    // and d. Dropping children removes the transient c, dropping top windows leaves only c, and
    // dropping classes removes a and c. Flag 0 keeps all four in creation order.
    struct Case {
        uint32_t flags;
        std::vector<uint64_t> windows;
    } const cases[] = {
        {0, {a, b, c, d}},
        {WF_VISIBLE_ONLY, {a, c}},
        {WF_INVISIBLE_ONLY, {b, d}},
        {WF_DROP_CHILDREN, {a, b, d}},
        {WF_DROP_TOP, {c}},
        {WF_DROP_CLASSES, {b, d}},
        {WF_VISIBLE_ONLY | WF_DROP_CHILDREN, {a}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.flags);
        finder.SetFlags(k.flags);
        // After each SetFlags the list is rebuilt with Enumerate before it is read.
        finder.Enumerate();
        std::vector<uint64_t> found;
        for (size_t i = 0; i < finder.Count(); ++i)
            found.push_back(finder.WindowAt(i));
        EXPECT_EQ(found, k.windows);
    }
    finder.Clear();
    EXPECT_EQ(finder.Count(), 0u);
}

TEST(WindowFinder, FindsNoWindowWhereTheDisplayIsNotX11)
{
    // Platforms other than xcb, and an empty one, give no window and empty texts.
    for (const char *platform : {"offscreen", "wayland", ""}) {
        SCOPED_TRACE(platform);
        CWindowFinder finder(OpenWindowSystem(platform));
        EXPECT_EQ(finder.FindProcessWindow(static_cast<uint32_t>(::getpid())), 0u);
        EXPECT_EQ(finder.Enumerate(), 0u);
        EXPECT_EQ(finder.TitleAt(0), "");
    }
    // An X display that is not there: no window either.
    CWindowFinder gone(OpenWindowSystem("xcb", ":65000"));
    // No server answers on display :65000, so the finder ends with no window.
    EXPECT_EQ(gone.Enumerate(), 0u);
}

} // namespace
} // namespace vexlo
