/*
 * Turns the window's state (layout mode, user class and level, video mode and resolution, fold
 * state, device family and firmware) into a PanelPlan that the window applies afterwards: a skin
 * family, tooltips, a hide, place or move step per panel button, the fold and unfold keys, the
 * hot-point mode and a rect to repaint. ComputePanelPlan is the entry; LayOut and HideAll fill the
 * per-button steps, and PanelButtonShown decides visibility by rank or level. Nothing here touches
 * a widget.
 */
#include "mainwnd/panel_plan.h"

#include "core/text_table.h"
#include "mainwnd/core/device_type_table.h"
#include "mainwnd/hot_point.h"
#include "mainwnd/main_layout.h"
#include "mainwnd/panel_commands.h"
#include "ui/shape.h"

namespace vexlo {
namespace {

// The R.E.T.R. button (the other toggles' ids are the panel commands').

std::string Half(int id, bool second)
{
    // Each toggle's tooltip comes from one text id holding both states: the first part when
    // `second` is false, the rest otherwise.
    std::string first, rest;
    LoadSplitString(id, first, rest);
    return second ? rest : first;
}

std::optional<uint8_t> SkinFamilyOf(uint8_t videoMode, int32_t imageResolution)
{
    // Only video mode 0 counts as NTSC; any other value picks the PAL family.
    const bool ntsc = videoMode == 0;
    switch (imageResolution) {
    case 0:
        return ntsc ? kFamilyNtscVga : kFamilyPalVga;
    case 1:
    // Resolutions 1 and 2 share the QVGA skins; any other value leaves the skin family unset.
    case 2:
        return ntsc ? kFamilyNtscQvga : kFamilyPalQvga;
    default:
        return std::nullopt;
    }
}

void HideAll(PanelPlan &plan)
{
    for (PanelButtonStep &step : plan.panel)
        step.kind = PanelButtonStep::Kind::Hide;
}

void LayOut(const PanelPlanInputs &in, PanelRule rule, PanelPlan &plan)
{
    if (!in.descriptors) {
        HideAll(plan); // a type the table does not hold shows no button
        return;
    }
    // The layout family picks which of each descriptor's per-family rectangles is used.
    const uint8_t family = LayoutFamilyOfMode(in.layoutMode);
    for (int i = 0; i < kPanelButtonCount; ++i) {
        const ButtonDescriptor &d = (*in.descriptors)[i];
        PanelButtonStep &step = plan.panel[i];
        if (!(d.flags & BDF_SHOWN)) {
            step.kind = PanelButtonStep::Kind::Hide;
            continue;
        }
        const DescriptorRect &r = d.rects[family];
        step.rect = RectLTRB(r.left, r.top, r.right, r.bottom);
        // Rule A, taken for the camera-tool panel, places this button like any other.
        if (rule == PanelRule::B && i == kKeyPtzControl) {
            // The PTZ button keeps what the PTZ command made of it.
            step.kind = PanelButtonStep::Kind::Move;
            continue;
        }
        step.kind = PanelButtonStep::Kind::Place;
        // Place steps take visibility from the user's rank or level and enabled from BDF_ENABLED;
        // buttons without BDF_SHOWN were hidden above.
        step.visible = PanelButtonShown(d.flags, rule, in.userLevel, in.userClass);
        step.enabled = (d.flags & BDF_ENABLED) != 0;
    }
}

} // namespace

bool PanelButtonShown(uint16_t flags, PanelRule rule, uint16_t userLevel, uint8_t userClass)
{
    // Rule A compares only ranks, needing 60 for admin-only and 40 for high-user; rule B needs
    // level exactly 30 for admin-only and rank 30 for high-user. Worked: rank 40 under rule A
    // hides admin-only buttons and shows high-user ones.
    const uint8_t rank = UserClassRowOf(userClass).byRank;
    if (rule == PanelRule::A)
        return !((flags & BDF_ADMIN_ONLY) && rank < 60) && !((flags & BDF_HIGH_USER) && rank < 40);
    return !((flags & BDF_ADMIN_ONLY) && userLevel != 30) && !((flags & BDF_HIGH_USER) && rank < 30);
}

PanelPlan ComputePanelPlan(const PanelPlanInputs &in)
{
    PanelPlan plan;
    plan.skinFamily = SkinFamilyOf(in.videoMode, in.imageResolution);

    // Descriptor tooltips come only from buttons with a control id; the four toggles' tooltips are
    // appended even without a descriptor table.
    if (in.toolTips) {
        if (in.descriptors) {
            for (const ButtonDescriptor &d : *in.descriptors) {
                if (d.controlId != 0)
                    plan.toolTips.emplace_back(d.controlId, std::string(LoadText(d.tooltipId)));
            }
        }
        plan.toolTips.emplace_back(kControlPtz, Half(kControlPtz, in.channelDevice));
        // Turbo and R.E.T.R. take the second half when their state is off, PTZ and preset when
        // theirs is on.
        plan.toolTips.emplace_back(kControlTurbo, Half(kControlTurbo, !in.turbo));
        plan.toolTips.emplace_back(kControlRetr, Half(kControlRetr, !in.retr));
        plan.toolTips.emplace_back(kControlActionPreset, Half(kControlActionPreset, in.presetMode));
    }

    const LayoutRow &row = LayoutRowOf(in.layoutMode);
    // A permission counts only when the class flag is exactly 1.
    const bool foldAllowed = UserClassFlag(in.userClass, kControlFold) == 1;
    const bool unfoldAllowed = UserClassFlag(in.userClass, kControlUnfold) == 1;
    if (in.cameraTools) {
        // The fold is for a change onto the camera-tool device. Its own panel,
        // unfolded by its fold key, stays as the user left it when a re-login
        // lays the window out again: folding it there would also take both
        // fold keys away.
        if (in.unfolded && in.road == PanelRoad::DeviceChange) {
            plan.fold = true;
            plan.window = ToQRect(row.rcWindow);
            HideAll(plan);
        } else {
            LayOut(in, PanelRule::A, plan);
            plan.showFoldButton = foldAllowed;
        }
    } else if (in.unfolded) {
        LayOut(in, PanelRule::B, plan);
        plan.showFoldButton = foldAllowed;
    } else {
        // Folded without camera tools: every panel button hidden, only the unfold key shown when
        // allowed.
        HideAll(plan);
        plan.showUnfoldButton = unfoldAllowed;
    }

    plan.hotPointMode = HotPointModeFor(in.deviceType, in.family, in.firmware, in.featureBit2);
    plan.hidePtzControl = in.multiChannel;
    const LtrbRect &unfolded = row.rcWindowUnfolded;
    // The repaint rect starts at the unfolded window's top plus the video's bottom: top 0 with
    // video bottom 480 repaints from y 480 to the unfolded bottom.
    plan.invalidate =
        RectLTRB(unfolded.left, unfolded.top + row.rcVideo.bottom, unfolded.right, unfolded.bottom);
    return plan;
}

QRect CentredOnWorkArea(const QRect &r, const QRect &workArea)
{
    // Only the work area's size is used, so the result is offset from 0,0: work area 1920x1080 and
    // r 800x600 give (560, 240); a rect larger than the area gets a negative offset.
    return QRect((workArea.width() - r.width()) / 2, (workArea.height() - r.height()) / 2, r.width(), r.height());
}

} // namespace vexlo
