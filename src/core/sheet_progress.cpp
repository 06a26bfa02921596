/*
 * Runs one painter thread per SheetProgressBlock, which applies progress commands and calls the
 * repaint callback, and keeps a process-wide handle to the current block. Senders and the painter
 * hand off through two semaphores. A sender takes the acknowledge, writes the command and value
 * and releases the command semaphore; the painter takes the command, runs it and releases the
 * acknowledge. So one command is in flight at a time. When stopping, the painter sets m_bStopped
 * and the acknowledge is passed from sender to sender, so no sender stays blocked.
 */
#include "core/sheet_progress.h"

#include <cstdio>

namespace vexlo {

SheetProgressBlock::SheetProgressBlock(std::function<void(bool wholeSheet)> repaint)
    : m_Repaint(std::move(repaint)),
      m_Painter("SheetProgress", [this](std::stop_token stop) { PainterLoop(stop); })
{
}

SheetProgressBlock::~SheetProgressBlock()
{
    Stop();
}

void SheetProgressBlock::Stop()
{
    // The stop wakes the painter's wait; a sender waiting for its acknowledge
    // gets it from the painter on its way out and then sees the stop.
    std::lock_guard lock(m_StopMutex);
    // m_StopMutex keeps two Stop calls, such as an explicit one and the destructor's, from running
    // at once.
    m_Painter.RequestStop();
    m_Painter.Join();
}

bool SheetProgressBlock::Send(int32_t command, int32_t value, std::stop_token stop)
{
    if (m_bStopped.load())
        return false;
    if (m_AckSemaphore.Wait(kInfinite, stop) != WaitResult::Signalled)
        return false;
    // The acknowledge may be the one the painter released on leaving; releasing it again wakes the
    // next waiting sender, which sees the stop in the same way.
    if (m_bStopped.load()) {
        m_AckSemaphore.Release();
        return false;
    }
    // Written while this sender holds the acknowledge; the painter reads them only after the
    // release below.
    m_iCommand = command;
    m_iValue = value;
    m_CommandSemaphore.Release();
    return true;
}

SheetProgressState SheetProgressBlock::State() const
{
    return {m_iRange.load(), m_iPos.load(), m_bShown.load()};
}

void SheetProgressBlock::PainterLoop(std::stop_token stop)
{
    for (;;) {
        const WaitResult r = m_CommandSemaphore.Wait(kInfinite, stop);
        // A wait ended by the stop runs nothing, but a command taken just as the stop came is
        // still run.
        if (r == WaitResult::Signalled)
            Execute(m_iCommand, m_iValue);
        if (stop.stop_requested()) {
            // No sender may wait for an acknowledge that never comes.
            m_bStopped = true;
            m_AckSemaphore.Release();
            return;
        }
        m_AckSemaphore.Release();
    }
}

void SheetProgressBlock::Execute(int32_t command, int32_t value)
{
    switch (command) {
    case kProgressStart:
        m_iPos = 0;
        m_bShown = true;
        break;
    case kProgressSetRange:
        // A new range restarts at zero but is painted only by the next Start or SetPos.
        m_iRange = value;
        m_iPos = 0;
        return; // nothing painted
    case kProgressSetPos:
        m_iPos = value;
        break;
    case kProgressClear:
        m_iPos = 0;
        m_bShown = false;
        // Hiding repaints the whole sheet (true); Start and SetPos repaint only the bar area
        // (false).
        if (m_Repaint)
            m_Repaint(true);
        return;
    default:
        return;
    }
    if (m_Repaint)
        m_Repaint(false);
}

namespace {

std::mutex g_HandleMutex;
std::shared_ptr<SheetProgressBlock> g_HandleBlock; // guarded by g_HandleMutex

std::shared_ptr<SheetProgressBlock> HandleBlock()
{
    std::lock_guard lock(g_HandleMutex);
    return g_HandleBlock;
}

} // namespace

namespace SheetProgressHandle {

void Set(std::shared_ptr<SheetProgressBlock> block)
{
    std::lock_guard lock(g_HandleMutex);
    g_HandleBlock = std::move(block);
}

void Clear(const SheetProgressBlock *block)
{
    // The last reference may be this one: drop it outside the lock, as the
    // block's destructor joins its painter.
    std::shared_ptr<SheetProgressBlock> old;
    {
        std::lock_guard lock(g_HandleMutex);
        // A null block clears any handle; otherwise a block clears only itself, so a late Clear
        // never drops a newer block set in its place.
        if (!block || g_HandleBlock.get() == block)
            old = std::move(g_HandleBlock);
    }
}

bool IsSet()
{
    return HandleBlock() != nullptr;
}

bool Send(int32_t command, int32_t value, std::stop_token stop)
{
    // The copy taken under the lock keeps the block alive through Send, which may wait, without
    // holding g_HandleMutex.
    const std::shared_ptr<SheetProgressBlock> block = HandleBlock();
    return block && block->Send(command, value, stop);
}

} // namespace SheetProgressHandle

ProgressPaint PlanProgressPaint(PixelRect area, int32_t range, int32_t pos)
{
    ProgressPaint paint;
    const int64_t width = area.right - area.left;
    int64_t barWidth = 0;
    int64_t percent = 0;
    // A range of 0 or less gives no bar and "  0 %".
    if (range > 0) {
        // The bar fills the area less 2 pixels on each side. Width 104, range 200 and pos 150 give
        // barWidth 75 and percent 75, so barRect runs from left+2 to left+77; being past 50%, the
        // text starts inside the bar at left+32.
        barWidth = (width - 4) * pos / range;
        percent = int64_t(pos) * 100 / range;
    }
    paint.bar = range > 0 && pos != 0;
    paint.barRect = {area.left + 2, area.top + 3, area.left + 2 + int(barWidth), area.bottom - 3};
    char text[32];
    std::snprintf(text, sizeof text, "%3u %%", static_cast<unsigned>(percent));
    paint.text = text;
    paint.textY = area.top + 3;
    paint.textInBar = percent > 50;
    paint.textX = paint.textInBar ? area.left + int(barWidth) - 43 : area.left + int(barWidth) + 4;
    return paint;
}

} // namespace vexlo
