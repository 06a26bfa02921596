// The X display a test runs on ($DISPLAY) as a person's desktop shows it: the
// screen read back from the root window, as a screenshot or a VNC server reads
// it, and a window manager that a test starts on it (openbox, as scripts/run
// starts it) and ends after it.
#pragma once

#include "platform/process.h"
#include "support/temp_dir.h"

#include <QImage>
#include <QRect>

#include <xcb/xcb.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

namespace vexlo::test {

template <typename T>
using X11Reply = std::unique_ptr<T, decltype(&std::free)>;

// A connection of its own to $DISPLAY: the test's view from outside the client.
class X11Desktop {
public:
    X11Desktop() : m_conn(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(m_conn) == 0)
            m_screen = xcb_setup_roots_iterator(xcb_get_setup(m_conn)).data;
    }
    ~X11Desktop() { xcb_disconnect(m_conn); }
    X11Desktop(const X11Desktop &) = delete;
    X11Desktop &operator=(const X11Desktop &) = delete;

    // `area` of the screen as it is shown, with one GetImage of the root
    // window; null where the display cannot be read or its pixels are not
    // 32-bit little-endian ones (Xvfb's 24-bit screen is).
    QImage RootImage(const QRect &area) const
    {
        if (!m_screen || area.isEmpty())
            return {};
        const xcb_setup_t *setup = xcb_get_setup(m_conn);
        if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST || BitsPerPixel(m_screen->root_depth) != 32)
            return {};
        const X11Reply<xcb_get_image_reply_t> image(
            xcb_get_image_reply(m_conn,
                xcb_get_image(m_conn, XCB_IMAGE_FORMAT_Z_PIXMAP, m_screen->root, static_cast<int16_t>(area.x()),
                    static_cast<int16_t>(area.y()), static_cast<uint16_t>(area.width()),
                    static_cast<uint16_t>(area.height()), ~0u),
                nullptr),
            &std::free);
        const size_t rowBytes = static_cast<size_t>(area.width()) * 4;
        if (!image || static_cast<size_t>(xcb_get_image_data_length(image.get())) < rowBytes * area.height())
            return {};
        QImage shown(area.size(), QImage::Format_RGB32);
        const uint8_t *data = xcb_get_image_data(image.get());
        for (int y = 0; y < area.height(); ++y)
            std::memcpy(shown.scanLine(y), data + rowBytes * y, rowBytes);
        return shown;
    }

    // True once a window manager manages the windows mapped from now on: a
    // window of ours, mapped, is put in the manager's frame within
    // `timeoutMs`. (A manager's marks on the root window do not tell: one that
    // has ended leaves them behind, and one that starts sets them before it
    // takes requests.)
    bool WindowManagerTakesWindows(int timeoutMs) const
    {
        if (!m_screen)
            return false;
        const xcb_window_t probe = xcb_generate_id(m_conn);
        xcb_create_window(m_conn, XCB_COPY_FROM_PARENT, probe, m_screen->root, 0, 0, 1, 1, 0,
            XCB_WINDOW_CLASS_INPUT_OUTPUT, m_screen->root_visual, 0, nullptr);
        xcb_map_window(m_conn, probe);
        xcb_flush(m_conn);
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        bool framed = false;
        while (!framed && std::chrono::steady_clock::now() < end) {
            const X11Reply<xcb_query_tree_reply_t> tree(
                xcb_query_tree_reply(m_conn, xcb_query_tree(m_conn, probe), nullptr), &std::free);
            framed = tree && tree->parent != m_screen->root;
            if (!framed)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        xcb_destroy_window(m_conn, probe);
        xcb_flush(m_conn);
        return framed;
    }

private:
    int BitsPerPixel(uint8_t depth) const
    {
        for (auto it = xcb_setup_pixmap_formats_iterator(xcb_get_setup(m_conn)); it.rem; xcb_format_next(&it))
            if (it.data->depth == depth)
                return it.data->bits_per_pixel;
        return 0;
    }

    xcb_connection_t *m_conn;
    xcb_screen_t *m_screen = nullptr;
};

// openbox on $DISPLAY as scripts/run starts it (`openbox --sm-disable`), in
// its stock configuration: an empty configuration folder of its own, so the
// system's rc.xml applies and not the user's.
class OpenboxRun {
public:
    // The program on $PATH; "" where openbox is not installed.
    static std::string Program()
    {
        const char *path = std::getenv("PATH");
        std::string rest = path ? path : "/usr/bin:/bin";
        while (!rest.empty()) {
            const size_t colon = rest.find(':');
            const std::string folder = rest.substr(0, colon);
            rest = colon == std::string::npos ? std::string() : rest.substr(colon + 1);
            const std::string candidate = folder + "/openbox";
            if (!folder.empty() && ::access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        return {};
    }

    // Starts it and waits up to `timeoutMs` until it manages the windows
    // mapped. False with `error` otherwise.
    bool Start(int timeoutMs, std::string *error)
    {
        m_process = SpawnProgramWatched(Program(), {"--sm-disable"}, {"XDG_CONFIG_HOME=" + m_config.Path()});
        if (!m_process.result.ok) {
            *error = m_process.result.error;
            return false;
        }
        if (!X11Desktop().WindowManagerTakesWindows(timeoutMs)) {
            *error = "openbox did not take the windows mapped";
            return false;
        }
        return true;
    }

    // Ends it (TERM; KILL when it is still there after ten seconds) and waits
    // until it has; nothing when none was started.
    void Stop()
    {
        if (!m_process.result.ok)
            return;
        ::kill(m_process.result.pid, SIGTERM);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (bool killed = false;;) {
            ReapEndedChildren();
            if (ProcessEnded(m_process.result.pid, m_process.processFd.Get()))
                break;
            if (!killed && std::chrono::steady_clock::now() > end)
                killed = ::kill(m_process.result.pid, SIGKILL) == 0;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ReapEndedChildren();
        m_process = {};
    }
    ~OpenboxRun() { Stop(); }

private:
    TempDir m_config;
    WatchedProcess m_process;
};

} // namespace vexlo::test
