// The device's live stream: /Getvideo.cgi answers, after its session check,
// with frames back to back and no HTTP reply header: a frame header in the form
// the device's login chose, then a generated JPEG picture (a moving test
// pattern showing the channel and the device time) that begins FF D8 FF DB.
// Each frame goes out in one write. The picture size follows the family, the
// resolution and the video mode; the channel is the one last set by
// /SetChannel.cgi; event words and extension bits go with every frame while they
// are set; pacing is the video mode's frame rate unless set otherwise.
//
// Control port: "stream <words>" (blank-separated key=value):
//   form=new|flag|auto      header form (auto: the device's NEWHR rule)
//   res=0|1|2 mode=0|1      resolution (full, half, quarter) and video mode (NTSC, PAL)
//   quality=0|1|2           picture quality (JPEG quality 70, 50, 30)
//   fps=<n>                 frames per second; 0 sends unpaced
//   repeat=<n>              make n pictures, then send those round and round
//                           (0: a new picture for every frame)
//   channel=<n>             the live channel
//   motion=<w> e128=<w> e512=<w>  event words (hex with 0x, or decimal); "-" removes
//   retr=<n|->  camera=<n|->  videoloss=0|1  backup=0|1  text=<up to 16 chars|->
//   session=<id|->          the session id the stream accepts (-: any)
//   cut=<n>                 after n more frames: half a picture, then close
//   garbage=<n>             after n more frames: 64 bytes of junk
//   rejected=<n>            after n more frames: a header without a picture
//                           (new form: version 2; flag form: no length)
//   app0=<n>                after n more frames: a picture that keeps FF D8 FF E0
//   pause=<n>,<ms>          after n more frames: silence for ms
//   oversize=<n>            after n more frames: a 110,000-byte picture (flag form)
// "stream sent" answers "<count> <length>:<hash> ..." for the pictures sent
// (the last 1,000; FNV-1a 64 of the JPEG bytes in hex); "stream reset" clears
// the list and the faults.
#pragma once

#include "sim_http.h"
#include "sim_profiles.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace devicesim {

class Device;

// The connection as the stream sees it. Each ends early (false) when the client
// has gone or the simulator stops. `pending` holds what the client sent after
// the request's header (and body); `receive` appends what it sends next.
struct StreamIo {
    std::function<bool(std::string_view bytes)> send;
    std::function<bool(int ms)> pause;
    std::function<bool(std::string &buffer)> receive;
    std::string pending;
};

// FNV-1a 64 of `bytes`: the checksums the control port reports.
uint64_t Fnv1a(std::string_view bytes);
// A whole decimal (or 0x hex) number.
bool ParseNumber(std::string_view text, long &value);

// NEWHR rule: family A from firmware "1046", family B from "1006", family C
// always, family D never.
bool UsesNewHeader(const ModelProfile &profile);

// Picture width and height for a family, resolution (0 full, 1 half, 2 quarter)
// and video mode (0 NTSC, 1 PAL).
struct PictureSize {
    int width;
    int height;
};
PictureSize StreamPictureSize(Family family, int resolution, int videoMode);

// A JPEG picture of the test pattern: FF D8 FF DB ... FF D9 (the encoder's
// APP0 segment removed, or kept when `keepApp0`). Empty on failure.
std::string MakeTestPicture(int width, int height, int channel, int frame, int hour, int minute, int second,
                            int quality, bool keepApp0 = false);

class StreamState {
public:
    struct Settings {
        std::optional<bool> newHeader; // nullopt: the NEWHR rule
        int resolution = 0;
        int quality = 0; // 0 best, 2 smallest
        int videoMode = 0;
        int fps = -1; // -1: 30 NTSC, 25 PAL
        int repeat = 0; // > 0: the first `repeat` pictures go round and round
        int channel = -1; // -1: the family's first
        std::optional<uint16_t> motion;
        std::optional<uint16_t> event128;
        std::optional<uint16_t> event512;
        std::optional<uint8_t> retr;
        std::optional<uint8_t> cameraMode;
        bool videoLoss = false;
        bool networkBackup = false;
        std::string text;
        std::optional<std::string> session;
    };
    // Frames still to send before each fault fires; -1: off.
    struct Faults {
        int cut = -1;
        int garbage = -1;
        int rejected = -1;
        int app0 = -1;
        int pause = -1;
        int pauseMs = 0;
        int oversize = -1;
    };

    Settings GetSettings() const;
    void SetChannel(int channel);
    // One control line's words: "OK" when applied, the list for "sent", else "ERR ...".
    std::string Control(std::string_view words);

    // The stream of one connection, until the client goes or the simulator stops.
    void Serve(const ModelProfile &profile, const HttpRequest &request, StreamIo &io);

private:
    Faults TakeFaults();
    void NoteSent(std::string_view picture);

    mutable std::mutex m_mutex;
    Settings m_settings;
    Faults m_faults;
    uint64_t m_sentCount = 0;
    std::deque<std::string> m_sent;
};

// /Getvideo.cgi (as a stream) and /SetChannel.cgi.
void RegisterStreamCommands(Device &device);

} // namespace devicesim
