// What the setup sheet reaches of the live view: switching the live picture to
// a channel for an edit, the device's video mode, and copies of the pictures
// the live frame drawer draws (the motion-area editor shows them).
#pragma once

#include <cstdint>
#include <optional>
#include <stop_token>
#include <vector>

namespace vexlo {

// A picture as the frame drawer hands it over: 3-byte pixels (blue, green,
// red), rows packed, bottom row first.
struct GrabbedPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> bgr; // width * height * 3
};

struct PictureSize {
    int width = 0;
    int height = 0;
    bool operator==(const PictureSize &) const = default;
};

// Copies of drawn live pictures, one per call.
class FrameGrabSource {
public:
    virtual ~FrameGrabSource() = default;
    // Asks the drawer for a copy of the next picture it draws and waits for it.
    // Nothing when `stop` was requested first. Runs on a worker thread.
    virtual std::optional<GrabbedPicture> NextPicture(std::stop_token stop) = 0;
    // The size of the pictures the drawer draws now: the decoded size, twice
    // as high where the drawer doubles fields; 0 x 0 before the first picture.
    // Any thread.
    virtual PictureSize DrawnSize() const { return {}; }
};

class LiveViewLink {
public:
    virtual ~LiveViewLink() = default;
    // UI thread: the live view shows the channel of list row `row` (channel
    // row + 1) where the device allows it; failures show their own messages.
    virtual void ShowChannelOfRow(int row) = 0;
    // 0 NTSC, 1 PAL.
    virtual uint8_t VideoMode() const = 0;
    virtual FrameGrabSource &Frames() = 0;
};

} // namespace vexlo
