// The device's bus commands and what the main window's start reads:
// /RS485Cmd.cgi records each key it receives (the request target and the body
// bytes) and answers 200 with an empty body; /PTZReset.cgi answers the slave
// list of the device info (SLAVENUM and the records after it). What the start
// reads of the sections (the title, the accounts, the model text, the alarm
// byte the client rewrites) is in their defaults (sim_sections).
//
// Control port: "keys <words>":
//   list    -> "<n>" and, for each recorded key in order, " <target> <body hex>"
//   clear   -> OK (forgets the recorded keys)
#pragma once

#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace devicesim {

class Device;

class KeyState {
public:
    void Record(const std::string &target, const std::string &body);
    std::vector<std::pair<std::string, std::string>> Keys() const;
    std::string Control(std::string_view words);

private:
    mutable std::mutex m_mutex;
    std::deque<std::pair<std::string, std::string>> m_keys; // the last 1,000
};

// The slave list part of the device-info items: from "SLAVENUM" on, or
// "SLAVENUM=0;" when there is none.
std::string SlaveListReply(const std::string &attachedItems);

void RegisterKeyCommands(Device &device);

} // namespace devicesim
