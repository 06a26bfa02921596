// The 26 device types the client knows, each with the 68 control-panel button
// descriptors of its row and a short trailer: the type's name (the name its
// record in CtrlFile.ini carries), its flags and the key-definition record
// bound to it at start-up.
//
// Written only before the session's threads run: the binding at start-up and
// the main window's start (which removes keys that old firmware or a
// multi-channel unit lacks); read-only afterwards.
//
// Plain data: no widgets.
#pragma once

#include "mainwnd/core/button_descriptor.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace vexlo {

struct CtrlFileDeviceRecord;

inline constexpr int kDeviceTypeCount = 26;

// Type flags.
inline constexpr uint32_t DTF_CAMERA_TOOLS = 0x0002; // the foldable camera-tool panel (8192/8193)

// Types with a role of their own elsewhere.
inline constexpr uint8_t kTypePtzSlave = 11;
inline constexpr uint8_t kTypePtzPelco = 18;
inline constexpr uint8_t kTypePtzPelcoD = 25;

// Descriptors the main window's start and the remote keys name.
inline constexpr int kKeyFourCut = 18;
inline constexpr int kKeyNineCut = 19;
inline constexpr int kKeySixteenCut = 20;
inline constexpr int kKeyAuto = 24;
inline constexpr int kKeyPlaybackSearch = 25; // control 8319
inline constexpr int kKeySlowForward = 52;    // control 8231
inline constexpr int kKeyTurbo = 59;
inline constexpr int kKeyPtzControl = 60;     // control 8312
inline constexpr int kKeyRetr = 61;           // control 8331
inline constexpr int kKeyActionPreset = 67;

struct DeviceTypeInfo {
    const char *name;   // upper case; compared byte for byte with "[DEVICE NAME]"
    uint32_t flags;     // DTF_*
    uint32_t number;    // the row
    const CtrlFileDeviceRecord *pBoundRecord; // null until bound, and when no record names the type
};

struct DeviceTypeRow {
    PanelDescriptors buttons;
    DeviceTypeInfo info;
};

using DeviceTypeRows = std::array<DeviceTypeRow, kDeviceTypeCount>;

// The process-wide table, built on first use.
DeviceTypeRows &DeviceTypeTable();

// The descriptors of `type`, or null for a type outside the table (the panel
// then shows no button). Fits DeviceTypeButtons.
const PanelDescriptors *DeviceTypeButtonsOf(uint8_t type);
// The trailer of `type`, or null outside the table.
const DeviceTypeInfo *DeviceTypeInfoOf(uint8_t type);
// The flag word of descriptor `key` of `type`; 0 outside the table.
uint16_t DescriptorFlags(uint8_t type, int key);

// Removes descriptor `key` from `type`: its flags become 0, so the key is
// absent for that type until the program ends.
void ClearDescriptorFlags(uint8_t type, int key);

// The table as built, for tests that change it and put it back.
DeviceTypeRows BuildDeviceTypeTable();

} // namespace vexlo
