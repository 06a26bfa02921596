// CWindowFinder: the top-level windows of the display with their class, title,
// owning process and module name, found through the platform's window system
// (X11; none elsewhere). FindProcessWindow gives the first window of a
// process; the lookups by position and by window read the list of the last
// enumeration; the flags filter what an enumeration takes.
//
// One thread at a time (the one that made it).
#pragma once

#include "platform/window_system.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vexlo {

struct WindowFinderEntry {
    std::string strWindowTitle;
    std::string strClassName; // up to 260 characters
    std::string strModuleName;
    uint32_t processId = 0;
    uint64_t hWnd = 0;
};

// The enumeration's filter flags; none set takes every window.
enum WindowFinderFlags : uint32_t {
    WF_VISIBLE_ONLY = 0x1,   // only visible windows
    WF_INVISIBLE_ONLY = 0x2, // only invisible windows
    WF_DROP_CHILDREN = 0x4,  // drops windows that have a parent
    WF_DROP_TOP = 0x8,       // drops windows without one
    WF_DROP_CLASSES = 0x10,  // drops windows whose class name is in the filter list
};

inline constexpr size_t kWindowFinderTextChars = 260;

class CWindowFinder {
public:
    // `system` null: the window system of no platform (finds no window).
    explicit CWindowFinder(std::unique_ptr<WindowSystem> system, uint32_t flags = 0);
    virtual ~CWindowFinder();

    // Enumerates once and gives the first window, in enumeration order, of
    // process `processId`; 0 when none.
    uint64_t FindProcessWindow(uint32_t processId);
    // Enumerates again: the entries of every window the flags let through.
    size_t Enumerate();
    void Clear();

    size_t Count() const { return m_entries.size(); }
    const WindowFinderEntry *Entry(size_t index) const;
    uint64_t WindowAt(size_t index) const;
    std::string ClassNameAt(size_t index) const;
    std::string TitleAt(size_t index) const; // the window's text as it is now
    std::string ModuleNameAt(size_t index) const;
    // The first entry with that window; "" when there is none.
    std::string ClassNameOf(uint64_t window) const;
    std::string TitleOf(uint64_t window) const;
    std::string ModuleNameOf(uint64_t window) const;

    void AddFilterClass(const std::string &className);
    void SetFlags(uint32_t flags) { m_dwFlags = flags; }

private:
    const WindowFinderEntry *EntryOf(uint64_t window) const;
    bool Takes(const TopLevelWindow &window) const;

    std::unique_ptr<WindowSystem> m_system;
    uint32_t m_dwFlags;
    std::vector<std::string> m_FilterClasses;
    std::vector<std::unique_ptr<WindowFinderEntry>> m_entries;
};

} // namespace vexlo
