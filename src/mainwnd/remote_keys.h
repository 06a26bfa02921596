// Remote keys: a key of the current attached device is its type's template
// from CtrlFile.ini with the variable bytes filled in, framed as
// [L][L data bytes][value][0x32] and sent to the logged-in device as the body of
// /RS485Cmd.cgi, whose query says which device on the device's bus is meant.
//
// The body and the query are built by pure functions over plain values; the
// senders read the state object and the attached-device list once, then send.
#pragma once

#include "core/attached_device_list.h"
#include "core/helpers.h"
#include "mainwnd/core/ctrl_file.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace vexlo {

// Message ids of the senders.
inline constexpr int kKeyMsgSendFailed = 4065; // "Send command to device is failed !!"
inline constexpr int kKeyMsgNoProtocol = 4093; // "It couldn't find this device command protocol"

// The body buffer: longer bodies are refused.
inline constexpr size_t kRs485BodyMax = 64;

// What fills a template's variable codes.
struct Rs485Inputs {
    uint8_t rank = 20;               // code 1: the rank of the user's class
    uint8_t busAddress = 0;          // code 11: the bus address of the device meant
    uint8_t lastChannelAddress = 0;  // code 13
    std::array<uint8_t, 16> params{}; // the other codes: the record's [PARAMETER] bytes
    bool presetMode = false;         // the ACTION/PRESET form: PRESET
};

struct Rs485Body {
    std::array<uint8_t, kRs485BodyMax> bytes{};
    size_t length = 0; // L + 3
};

// The body of `t` with `value`; nullopt when the key is not defined (count 0),
// or when its form finds no data within the template (a marked form without
// its second 10, a PRESET without its second 7, an open form without its end)
// or its body would not fit 64 bytes.
std::optional<Rs485Body> BuildRs485Body(const CtrlKeyTemplate &t, uint8_t value, const Rs485Inputs &in);

// Which device on the bus the request means.
struct Rs485Target {
    ModelFamily family = ModelFamily::None;
    bool multiChannel = false;
    AttachedDeviceSnapshot devices;
    uint16_t flags = 0; // the key's descriptor flags (BDF_NO_PELCO)
    std::string sessionId;
};

// "/RS485Cmd.cgi?Control=K9P2..." with the query pairs in the device's order.
std::string BuildRs485Request(const Rs485Target &target);

// The bus address that variable code 11 stands for.
uint8_t Rs485BusAddress(ModelFamily family, bool multiChannel, const AttachedDeviceSnapshot &devices);

// A key ready to send, or the message that refuses it.
struct Rs485Command {
    std::string request;
    Rs485Body body;
    int message = 0; // 0, or 4084
};
// The request and body of `t` for the logged-in device as the state object
// holds it (family, user class, session id, attached devices, preset mode).
Rs485Command ComposeRs485Command(const CtrlKeyTemplate &t, uint8_t value, uint16_t flags);

// Builds and sends: 1 sent (the device answered 200); 0 not sent (message 4084)
// or the exchange failed (message 4065). Time-outs: RemoteKeyTimeout.
int BuildRs485Command(const CtrlKeyTemplate &t, uint8_t value, uint16_t flags);

// Remote key `k` of the current attached device; `useValue` sends the turbo
// step as the value, else 1. A type without a key record: message 4093, and
// nothing is sent.
void SendDeviceKey(int32_t useValue, uint16_t k);

} // namespace vexlo
