// The DVR's key=value settings kept outside the system configuration: the
// clock with its date format and daylight-saving rule (/GetDvrDate.cgi,
// /SetDvrDate.cgi) and the recording settings (/GetRecordSetting.cgi,
// /SetRecordSetting.cgi). A read answers the stored items in their order as
// "KEY=value;"; a write stores the value keys of each group whose change key
// is 1 (CHDATE: YEAR..SECOND, CHFORMAT: FORMAT, CHDAYLIGHT: DAYLIGHTSAVING,
// CHDAYLIGHTTIME: the rule; CHMANUALREC: MANUAL, ... CHIPSSHARE: RECORDFIX)
// and answers 200 with an empty body; a group marked changed without its
// values, or a value that is not a decimal number, answers 400 and stores
// nothing. Every request is in the request log like any other.
//
// Control port: "dvr <words>":
//   date              -> the date reply as it stands
//   date <items>      -> OK (the reply's items from now on, "KEY=v;..." without
//                        blanks; any order, keys missing or extra)
//   record [<items>]  -> the same for the recording settings
#pragma once

#include "sim_http.h"

#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace devicesim {

class Device;

class DvrKeyState {
public:
    DvrKeyState();

    using Items = std::vector<std::pair<std::string, std::string>>;
    std::string DateReply() const;
    std::string RecordReply() const;
    HttpReply SetDate(const HttpRequest &request);
    HttpReply SetRecord(const HttpRequest &request);
    std::string Control(std::string_view words);

private:
    mutable std::mutex m_mutex;
    Items m_date;
    Items m_record;
};

void RegisterDvrKeyCommands(Device &device);

} // namespace devicesim
