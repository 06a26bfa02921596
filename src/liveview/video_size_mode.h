// The picture-size index and layout mode of the main window, and the frame
// pacer.
//
// CVideoSizeMode turns the size of each decoded picture into a picture-size
// index (0 full NTSC, 1 half NTSC, 2 full PAL, 3 half PAL, 4 quarter NTSC,
// 5 quarter PAL) and a layout mode (the main window's layout row), and has the
// main window re-laid out when the size changes. The index and mode live in the
// state object (m_bySizeIndex, m_byPrevSizeIndex, m_wLayoutMode).
//
// CFramePacer keeps the interface of a pacer that never paces: every picture is
// shown as soon as it is decoded. Timer resolution is not a process setting
// here, so there is nothing to raise or restore.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

namespace vexlo {

// The model families as the layout tells them apart (B and D share their layouts).
enum class LayoutFamily { Other, A, BD, C };

// The family of the logged-in device (the model-family tests).
LayoutFamily CurrentLayoutFamily();

struct SizeAndMode {
    uint8_t sizeIndex;
    uint16_t layoutMode;
    friend bool operator==(const SizeAndMode &, const SizeAndMode &) = default;
};

// The first size and mode from the video standard (0 NTSC, 1 PAL) and the
// "Image Resolution" setting (0 full, 1 half, 2 quarter); nothing for another
// standard of families A, B and D, or another device.
std::optional<SizeAndMode> FirstSizeAndMode(LayoutFamily family, uint8_t videoStandard, int32_t resolution);

// The size index of a decoded picture; nothing for a size the family does not send.
std::optional<uint8_t> PictureSizeIndex(LayoutFamily family, uint16_t width, uint16_t height);

// The layout mode a picture size produces: sizes 0 to 3 (family C: 0 and 1);
// nothing where the mode stays (quarter sizes).
std::optional<uint16_t> LayoutModeOfSize(LayoutFamily family, uint8_t sizeIndex);

// The main window's side of a size change, called on the thread that composes
// the pictures (in the client the receive thread). The window queues each call
// to its own thread and returns at once: that thread never waits for a
// re-layout.
class IVideoLayoutTarget {
public:
    virtual ~IVideoLayoutTarget() = default;
    virtual void RelayoutChannelBar() = 0;                  // family A only
    virtual void ChangeItemPositionForDeviceModified() = 0; // the control panel
    virtual void ApplyLayoutNtscVga() = 0;                  // size 0
    virtual void ApplyLayoutNtscQvga() = 0;                 // size 1
    virtual void ApplyLayoutPalVga() = 0;                   // size 2
    virtual void ApplyLayoutPalQvga() = 0;                  // size 3
};

class CVideoSizeMode {
public:
    // The main window registers itself at its start and clears the target after
    // the live threads have stopped.
    void SetLayoutTarget(IVideoLayoutTarget *target) { m_pTarget.store(target); }

    // UI thread, once before the main window is laid out: the first size index
    // (also the size the layout is built for) and mode, from the state object's
    // m_byVideoStandard and the "Image Resolution" setting. Returns 1.
    int InitLayoutMode();

    // Compose thread, for every decoded or blanked picture. Returns 1.
    int Update(uint16_t width, uint16_t height);

    uint8_t GetSizeIndex() const;

    // The last size given to Update.
    uint16_t Width() const { return m_wWidth.load(); }
    uint16_t Height() const { return m_wHeight.load(); }

private:
    std::atomic<uint16_t> m_wWidth{0};
    std::atomic<uint16_t> m_wHeight{0};
    std::atomic<IVideoLayoutTarget *> m_pTarget{nullptr};
};

class CFramePacer {
public:
    void SetTimerResolution() {}
    void Start(const std::string & /*productId*/) {}
    // -1: no pacing applies; the show thread shows every picture at once.
    int WaitTick() { return -1; }
    void Stop() {}
};

} // namespace vexlo
