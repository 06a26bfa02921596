/*
 * Keeps the progress bar's state behind one mutex. Any worker changes it with Send, while the UI
 * thread reads it with State and collects the repaint due with TakeRepaint. Stop makes every later
 * Send a no-op. PlanProgressPaint, apart from the block, turns an area, a range and a position
 * into the bar rectangle and the percentage text to draw.
 */
#include "setup_core/sheet_progress.h"

#include <cstdio>
#include <utility>

namespace vexlo {

SheetProgressBlock::SheetProgressBlock(std::function<void()> wake) : m_Wake(std::move(wake)) {}

bool SheetProgressBlock::Send(int32_t command, int32_t value)
{
    std::lock_guard lock(m_Mutex);
    if (m_bStopped)
        return false;
    SheetRepaint repaint = SheetRepaint::Area;
    switch (command) {
    case kProgressStart:
        m_State.pos = 0;
        m_State.shown = true;
        break;
    case kProgressSetRange:
        m_State.range = value;
        m_State.pos = 0;
        // A range change paints nothing, so it neither raises the pending repaint nor wakes. The
        // next painting command shows it.
        return true; // nothing painted
    case kProgressSetPos:
        m_State.pos = value;
        break;
    case kProgressClear:
        m_State.pos = 0;
        m_State.shown = false;
        repaint = SheetRepaint::WholeSheet;
        break;
    default:
        return true;
    }
    // Only a change that finds nothing pending wakes; later ones only raise the level. An Area
    // change followed by Clear leaves WholeSheet for a single wake.
    const bool wake = m_Pending == SheetRepaint::None;
    if (repaint > m_Pending)
        m_Pending = repaint;
    if (wake && m_Wake)
        m_Wake();
    return true;
}

SheetProgressState SheetProgressBlock::State() const
{
    std::lock_guard lock(m_Mutex);
    return m_State;
}

SheetRepaint SheetProgressBlock::TakeRepaint()
{
    std::lock_guard lock(m_Mutex);
    return std::exchange(m_Pending, SheetRepaint::None);
}

void SheetProgressBlock::Stop()
{
    std::lock_guard lock(m_Mutex);
    m_bStopped = true;
}

ProgressPaint PlanProgressPaint(PixelRect area, int32_t range, int32_t pos)
{
    ProgressPaint paint;
    const int64_t width = area.right - area.left;
    int64_t barWidth = 0;
    int64_t percent = 0;
    if (range > 0) {
        // With width 204, pos 50 and range 200, the bar is (200*50)/200 = 50 wide and the text
        // reads 25 %. The text sits 4 pixels right of the bar's end.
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
    // Above 50 % the text is pulled 43 pixels back so it ends inside the bar.
    paint.textX = paint.textInBar ? area.left + int(barWidth) - 43 : area.left + int(barWidth) + 4;
    return paint;
}

} // namespace vexlo
