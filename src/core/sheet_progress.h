// The setup sheet's progress bar: the area under the page where the workers of
// long page operations (server log, event search, backup download, CD writer)
// show how far they are.
//
// Threads: any thread sends commands through the process-wide handle; the
// block's painter thread executes them one at a time, updates the bar's state
// and asks the UI thread to repaint (the `repaint` callback must only post, it
// never waits for the UI thread). The UI thread reads State() in its paint.
//
// Handshake: two semaphores, command (0 of 1) and acknowledge (1 of 1). A sender
// waits for the acknowledge, writes the command and its value and releases the
// command; the painter waits for the command, executes it and releases the
// acknowledge. So senders on several threads go strictly one after another and
// no command is lost; a UI-thread sender never waits for the UI thread.
//
// Ownership: the sheet owns its block through a shared_ptr and publishes it in
// the handle; it clears the handle before it stops its page workers and drops
// the block. A sender holds its own reference for the length of one send, so
// the block cannot go while a send runs; with no sheet a send does nothing.
#pragma once

#include "platform/sync.h"
#include "platform/thread.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>

namespace vexlo {

enum SheetProgressCommand : int32_t {
    kProgressNone = 0,     // wakes the painter; nothing else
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

class SheetProgressBlock {
public:
    // `repaint(wholeSheet)` runs on the painter thread after each command that
    // changes what is shown; it must post and return.
    explicit SheetProgressBlock(std::function<void(bool wholeSheet)> repaint);
    // Stops the painter (Stop), then goes.
    ~SheetProgressBlock();
    SheetProgressBlock(const SheetProgressBlock &) = delete;
    SheetProgressBlock &operator=(const SheetProgressBlock &) = delete;

    // Waits for the painter to be free (or `stop`), hands over one command.
    // False when `stop` ended the wait or the painter has stopped.
    bool Send(int32_t command, int32_t value = 0, std::stop_token stop = {});

    SheetProgressState State() const;

    // Ends the painter and joins it; later sends do nothing and no repaint is
    // asked for. The owner calls it before the repaint target goes, even while
    // a sender still holds the block.
    void Stop();

private:
    void PainterLoop(std::stop_token stop);
    void Execute(int32_t command, int32_t value);

    Semaphore m_CommandSemaphore{0, 1};
    Semaphore m_AckSemaphore{1, 1};
    // Written by a sender holding the acknowledge, read by the painter after the
    // command: the semaphores order them.
    int32_t m_iCommand = kProgressNone;
    int32_t m_iValue = 0;
    std::atomic<int32_t> m_iRange{0};
    std::atomic<int32_t> m_iPos{0};
    std::atomic<bool> m_bShown{false};
    std::atomic<bool> m_bStopped{false};
    std::function<void(bool)> m_Repaint;
    std::mutex m_StopMutex; // Stop from the owner and from the destructor
    NamedThread m_Painter; // last: started when everything above exists
};

// The process-wide handle through which workers reach the open sheet's block.
namespace SheetProgressHandle {
// Publishes the sheet's block (null clears it).
void Set(std::shared_ptr<SheetProgressBlock> block);
// Clears the handle when it holds `block` (any block when null).
void Clear(const SheetProgressBlock *block = nullptr);
bool IsSet();
// Sends through the published block; false and nothing done when there is none.
bool Send(int32_t command, int32_t value = 0, std::stop_token stop = {});
} // namespace SheetProgressHandle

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
