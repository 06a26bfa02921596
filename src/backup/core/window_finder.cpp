/*
 * Builds a snapshot of top-level windows from the WindowSystem, keeping only those the flags
 * allow, and answers lookups against that snapshot. Enumerate clears and refills m_entries, and
 * the lookups by position and by window read that last snapshot. TitleAt and TitleOf differ: they
 * ask the window system for the current title of a window in the snapshot. FindProcessWindow
 * re-enumerates on every call, so it replaces whatever an earlier Enumerate collected.
 */
#include "backup/core/window_finder.h"

#include <algorithm>

namespace vexlo {

// A null system is replaced by the one OpenWindowSystem("") gives; the methods below use m_system
// without a null check.
CWindowFinder::CWindowFinder(std::unique_ptr<WindowSystem> system, uint32_t flags)
    : m_system(system ? std::move(system) : OpenWindowSystem("")), m_dwFlags(flags)
{
}

CWindowFinder::~CWindowFinder() = default;

void CWindowFinder::Clear()
{
    m_entries.clear();
}

bool CWindowFinder::Takes(const TopLevelWindow &w) const
{
    // Each set flag can only reject, so setting both VISIBLE_ONLY and INVISIBLE_ONLY, or both
    // DROP_CHILDREN and DROP_TOP, rejects every window.
    if ((m_dwFlags & WF_VISIBLE_ONLY) && !w.visible)
        return false;
    if ((m_dwFlags & WF_INVISIBLE_ONLY) && w.visible)
        return false;
    if ((m_dwFlags & WF_DROP_CHILDREN) && w.parent != 0)
        return false;
    if ((m_dwFlags & WF_DROP_TOP) && w.parent == 0)
        return false;
    // The class list is read only when WF_DROP_CLASSES is set, and names must match the full,
    // untruncated class name exactly.
    if ((m_dwFlags & WF_DROP_CLASSES) &&
        std::find(m_FilterClasses.begin(), m_FilterClasses.end(), w.className) != m_FilterClasses.end())
        return false;
    return true;
}

size_t CWindowFinder::Enumerate()
{
    Clear();
    for (const TopLevelWindow &w : m_system->TopLevelWindows()) {
        if (!Takes(w))
            continue;
        auto entry = std::make_unique<WindowFinderEntry>();
        // Class and title are cut to kWindowFinderTextChars characters; the module name is kept as
        // ProcessModuleName returns it.
        entry->strClassName = w.className.substr(0, kWindowFinderTextChars);
        entry->strWindowTitle = w.title.substr(0, kWindowFinderTextChars);
        entry->processId = w.processId;
        entry->strModuleName = ProcessModuleName(w.processId);
        entry->hWnd = w.id;
        m_entries.push_back(std::move(entry));
    }
    return m_entries.size();
}

uint64_t CWindowFinder::FindProcessWindow(uint32_t processId)
{
    // One enumeration, no waiting: with no window at all the answer is 0 at
    // once, and the caller reports that the player has no window.
    Enumerate();
    // When a process owns several windows the first in enumeration order wins; the flags still
    // apply, so a window they reject is never found.
    for (const auto &entry : m_entries)
        if (entry->processId == processId)
            return entry->hWnd;
    return 0;
}

const WindowFinderEntry *CWindowFinder::Entry(size_t index) const
{
    // An out-of-range index gives nullptr, which the lookups below turn into 0 or an empty string.
    return index < m_entries.size() ? m_entries[index].get() : nullptr;
}

uint64_t CWindowFinder::WindowAt(size_t index) const
{
    const WindowFinderEntry *e = Entry(index);
    return e ? e->hWnd : 0;
}

std::string CWindowFinder::ClassNameAt(size_t index) const
{
    const WindowFinderEntry *e = Entry(index);
    return e ? e->strClassName : std::string();
}

std::string CWindowFinder::TitleAt(size_t index) const
{
    const WindowFinderEntry *e = Entry(index);
    return e ? m_system->TitleOf(e->hWnd).substr(0, kWindowFinderTextChars) : std::string();
}

std::string CWindowFinder::ModuleNameAt(size_t index) const
{
    const WindowFinderEntry *e = Entry(index);
    return e ? e->strModuleName : std::string();
}

const WindowFinderEntry *CWindowFinder::EntryOf(uint64_t window) const
{
    // A linear search, so a window id listed twice resolves to its first entry.
    for (const auto &entry : m_entries)
        if (entry->hWnd == window)
            return entry.get();
    return nullptr;
}

std::string CWindowFinder::ClassNameOf(uint64_t window) const
{
    const WindowFinderEntry *e = EntryOf(window);
    return e ? e->strClassName : std::string();
}

std::string CWindowFinder::TitleOf(uint64_t window) const
{
    const WindowFinderEntry *e = EntryOf(window);
    return e ? m_system->TitleOf(e->hWnd).substr(0, kWindowFinderTextChars) : std::string();
}

std::string CWindowFinder::ModuleNameOf(uint64_t window) const
{
    const WindowFinderEntry *e = EntryOf(window);
    return e ? e->strModuleName : std::string();
}

void CWindowFinder::AddFilterClass(const std::string &className)
{
    // Duplicates are kept; neither Clear nor Enumerate empties this list.
    m_FilterClasses.push_back(className);
}

} // namespace vexlo
