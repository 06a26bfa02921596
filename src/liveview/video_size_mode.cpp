/*
 * Turns the model family, video standard and resolution setting, then each decoded picture's size,
 * into a picture-size index and a layout mode stored in the state object behind g_lpApp, which
 * must be set. InitLayoutMode seeds the index, the previous index and the mode; Update compares
 * each picture's index with the previous one and, only on a change, stores the mode and drives the
 * registered layout target.
 */
#include "liveview/video_size_mode.h"

#include "core/app_state.h"
#include "core/helpers.h"

namespace vexlo {

LayoutFamily CurrentLayoutFamily()
{
    // Families B and D share layouts; None goes to Other, for which every function below gives
    // nothing and Update returns at once.
    switch (CurrentModelFamily()) {
    case ModelFamily::A:
        return LayoutFamily::A;
    case ModelFamily::B:
    case ModelFamily::D:
        return LayoutFamily::BD;
    case ModelFamily::C:
        return LayoutFamily::C;
    case ModelFamily::None:
        break;
    }
    return LayoutFamily::Other;
}

std::optional<SizeAndMode> FirstSizeAndMode(LayoutFamily family, uint8_t videoStandard, int32_t resolution)
{
    // Quarter (R = 2), half (R = 1), else full.
    const auto pick = [resolution](SizeAndMode quarter, SizeAndMode half, SizeAndMode full) {
        // Any resolution other than 1 or 2 counts as full; for example family BD, PAL (standard 1)
        // and resolution 1 give size 3 with mode 9.
        return resolution == 2 ? quarter : resolution == 1 ? half : full;
    };
    switch (family) {
    case LayoutFamily::BD:
        if (videoStandard == 0)
            return pick({4, 7}, {1, 7}, {0, 6});
        if (videoStandard == 1)
            return pick({5, 9}, {3, 9}, {2, 8});
        return std::nullopt;
    case LayoutFamily::C:
        return pick({4, 13}, {1, 13}, {0, 12});
    case LayoutFamily::A:
        if (videoStandard == 0)
            return pick({4, 1}, {1, 1}, {0, 0});
        if (videoStandard == 1)
            return pick({5, 3}, {3, 3}, {2, 2});
        return std::nullopt;
    case LayoutFamily::Other:
        break;
    }
    return std::nullopt;
}

std::optional<uint8_t> PictureSizeIndex(LayoutFamily family, uint16_t width, uint16_t height)
{
    switch (family) {
    case LayoutFamily::BD:
        // Only the width is tested before the second choice: a 352-wide picture of any height but
        // 240 is taken as size 3.
        if (width == 352)
            return height == 240 ? 1 : 3;
        if (width == 704)
            return height == 240 ? 0 : 2;
        return std::nullopt;
    case LayoutFamily::C:
        if (width == 320 && height == 240)
            return 1;
        if (width == 640 && height == 480)
            return 0;
        if (width == 160 && height == 120)
            return 4;
        return std::nullopt;
    case LayoutFamily::A:
        if (width == 320)
            return height == 228 ? 1 : 3;
        if (width == 640)
            return height == 228 ? 0 : 2;
        return std::nullopt;
    case LayoutFamily::Other:
        break;
    }
    return std::nullopt;
}

std::optional<uint16_t> LayoutModeOfSize(LayoutFamily family, uint8_t sizeIndex)
{
    switch (family) {
    case LayoutFamily::A:
        // Family A's mode equals its size index, BD adds 6 (size 2 gives mode 8) and C adds 12;
        // quarter sizes give nothing, so Update keeps the mode it had.
        if (sizeIndex <= 3)
            return sizeIndex;
        return std::nullopt;
    case LayoutFamily::BD:
        if (sizeIndex <= 3)
            return static_cast<uint16_t>(6 + sizeIndex);
        return std::nullopt;
    case LayoutFamily::C:
        if (sizeIndex <= 1)
            return static_cast<uint16_t>(12 + sizeIndex);
        return std::nullopt;
    case LayoutFamily::Other:
        break;
    }
    return std::nullopt;
}

int CVideoSizeMode::InitLayoutMode()
{
    AppState &app = *g_lpApp;
    const auto first = FirstSizeAndMode(CurrentLayoutFamily(), app.m_byVideoStandard.load(),
                                        app.m_Setting.m_iImageResolution);
    if (first) {
        app.m_bySizeIndex.store(first->sizeIndex);
        app.m_byPrevSizeIndex.store(first->sizeIndex);
        app.m_wLayoutMode.store(first->layoutMode);
    }
    return 1;
}

int CVideoSizeMode::Update(uint16_t width, uint16_t height)
{
    m_wWidth.store(width);
    m_wHeight.store(height);
    AppState &app = *g_lpApp;
    const LayoutFamily family = CurrentLayoutFamily();
    if (family == LayoutFamily::Other)
        return 1;
    // A size the family does not send keeps the stored index, so it counts as no change.
    const uint8_t size = PictureSizeIndex(family, width, height).value_or(app.m_bySizeIndex.load());
    app.m_bySizeIndex.store(size);
    // Because InitLayoutMode seeds the previous index, a first picture of the size the layout was
    // built for causes no re-layout.
    if (size == app.m_byPrevSizeIndex.load())
        return 1;
    if (const auto mode = LayoutModeOfSize(family, size))
        app.m_wLayoutMode.store(*mode);
    app.m_byPrevSizeIndex.store(size);

    // The previous index is stored first, so a change seen with no target registered is not
    // replayed later.
    IVideoLayoutTarget *target = m_pTarget.load();
    if (!target)
        return 1;
    if (family == LayoutFamily::A)
        target->RelayoutChannelBar();
    target->ChangeItemPositionForDeviceModified();
    switch (size) {
    case 0:
        target->ApplyLayoutNtscVga();
        break;
    case 1:
        target->ApplyLayoutNtscQvga();
        break;
    case 2:
        if (family != LayoutFamily::C)
            target->ApplyLayoutPalVga();
        break;
    case 3:
        if (family != LayoutFamily::C)
            target->ApplyLayoutPalQvga();
        break;
    default: // quarter sizes keep the layout
        break;
    }
    return 1;
}

uint8_t CVideoSizeMode::GetSizeIndex() const
{
    return g_lpApp->m_bySizeIndex.load();
}

} // namespace vexlo
