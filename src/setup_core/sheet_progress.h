// The setup sheet's progress bar: the area under the page where the workers of
// long page operations (server log, event search, backup download, CD writer)
// and the sheet's own exchanges show how far they are.
//
// One road from any worker to the painted bar: the sheet owns one block and
// its page context carries it to the pages and their workers. A send changes
// the bar's state at once under the block's lock and, when that change needs
// a repaint and none is pending yet, calls `wake` (which only posts a call to
// the UI thread). The UI thread takes the pending repaint (TakeRepaint) and
// paints State(); changes made meanwhile ride on the same wake, so a fast
// worker never floods the UI thread and the bar shows the latest state.
//
// Ownership: the sheet holds the block through a shared_ptr; a worker keeps
// its own copy, so a send after the sheet went reaches a stopped block, which
// does nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

namespace vexlo {

enum SheetProgressCommand : int32_t {
    kProgressNone = 0,     // nothing
    kProgressStart = 1,    // area shown, no bar, 0 %
    kProgressSetRange = 2, // range := value, position := 0; nothing painted
    kProgressSetPos = 3,   // position := value; bar and percentage painted
    kProgressClear = 4,    // position 0, area hidden, the whole sheet repainted
};

struct SheetProgressState {
    int32_t range = 0;
    int32_t pos = 0;
    bool shown = false;
};

// What the UI thread repaints for the changes since its last take.
enum class SheetRepaint { None, Area, WholeSheet };

class SheetProgressBlock {
public:
    // `wake` runs on the sending thread, under the block's lock, when a repaint
    // becomes due and none is pending; it must post and return.
    explicit SheetProgressBlock(std::function<void()> wake);
    SheetProgressBlock(const SheetProgressBlock &) = delete;
    SheetProgressBlock &operator=(const SheetProgressBlock &) = delete;

    // Any thread; never waits for the UI thread. False after Stop.
    bool Send(int32_t command, int32_t value = 0);

    SheetProgressState State() const;

    // The UI thread, in the posted call: the repaint due since the last take;
    // the next change wakes it again.
    SheetRepaint TakeRepaint();

    // Later sends do nothing and no wake runs once it returns. The owner calls
    // it before the wake's target goes, even while a worker still holds the block.
    void Stop();

private:
    mutable std::mutex m_Mutex;
    SheetProgressState m_State;                      // guarded by m_Mutex
    SheetRepaint m_Pending = SheetRepaint::None;     // guarded by m_Mutex
    bool m_bStopped = false;                         // guarded by m_Mutex
    std::function<void()> m_Wake;
};

// A rectangle as the sheet's geometry rules give it: right and bottom lie one past the
// last column and row.
struct PixelRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const PixelRect &) const = default;
};
struct ProgressPaint {
    bool bar = false;        // the bar is drawn
    PixelRect barRect;    // (L+2, T+3, L+2+bw, B-3)
    std::string text;        // "%3u %"
    int textX = 0;
    int textY = 0;
    bool textInBar = false;  // drawn in the area's blue inside the bar, else in the bar's green
};
// The paint of `area` with `range` and `pos`: bar width (W-4)*pos/range, text
// right of the bar up to 50 %, inside its end above. A range of 0 or less draws
// no bar and 0 % (the device's formula would divide by it).
ProgressPaint PlanProgressPaint(PixelRect area, int32_t range, int32_t pos);

} // namespace vexlo
