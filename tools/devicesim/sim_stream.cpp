/*
 * Produces the simulated device's live stream and the control-port commands that steer it.
 * StreamState keeps the settings and the fault countdowns under one mutex. Control changes them,
 * while Serve takes a fresh copy of both on every frame, so a change reaches a running stream at
 * its next frame. For each frame Serve builds or reuses a test picture from MakeTestPicture and
 * encodes a new-form or flag-form header. It then sends any due faults, writes header and picture
 * together, records the picture with NoteSent and waits out the frame period.
 * RegisterStreamCommands routes the two CGI paths to SetChannel and Serve.
 */
#include "sim_stream.h"

#include "sim_device.h"

#include "liveview/frame_header_encoder.h"
#include "liveview/jpeg_codec.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <sstream>

namespace devicesim {
namespace {

using vexlo::FlagHeaderFields;
using vexlo::FrameHeaderExtension;
using vexlo::NewHeaderFields;

// The number of most recent entries kept for "stream sent". The oversize picture's byte count and
// the junk length follow it.
constexpr size_t kSentKept = 1000;
constexpr size_t kOversizeBytes = 110000; // more than the client's 102,400-byte slot
constexpr size_t kGarbageBytes = 64;
// The JPEG quality a picture starts from, by the quality setting.
constexpr int kQualityOfSetting[3] = {70, 50, 30};

// 3 x 5 digits and ":" for the picture's caption.
constexpr uint16_t kGlyphs[11] = {
    0x7B6F, 0x2C97, 0x73E7, 0x73CF, 0x5BC9, 0x79CF, 0x79EF, 0x7249, 0x7BEF, 0x7BCF, 0x0410,
};

// Draws digits and colons in white into a bottom-up BGR buffer. Any other character draws nothing
// but still takes its place. Each glyph is 3 x 5 cells, each cell a scale x scale block, and
// characters advance 4 cells (3 plus a gap): with scale 8 the third character starts 64 pixels
// right of x0. Pixels outside the picture are skipped.
void DrawText(std::vector<uint8_t> &bgr, int width, int height, int x0, int y0, int scale, const std::string &text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const int glyph = c == ':' ? 10 : (c >= '0' && c <= '9' ? c - '0' : -1);
        if (glyph < 0)
            continue;
        for (int gy = 0; gy < 5; ++gy) {
            for (int gx = 0; gx < 3; ++gx) {
                // Cell (gx, gy) is bit 14 - (gy*3 + gx), so the top-left cell is bit 14 and the
                // bottom-right cell is bit 0.
                if (!(kGlyphs[glyph] & (1 << (14 - (gy * 3 + gx)))))
                    continue;
                for (int dy = 0; dy < scale; ++dy) {
                    for (int dx = 0; dx < scale; ++dx) {
                        const int x = x0 + (static_cast<int>(i) * 4 + gx) * scale + dx;
                        const int y = y0 + gy * scale + dy;
                        if (x < 0 || y < 0 || x >= width || y >= height)
                            continue;
                        // Rows are stored bottom-up.
                        uint8_t *p = bgr.data() + (static_cast<size_t>(height - 1 - y) * width + x) * 3;
                        p[0] = p[1] = p[2] = 0xFF;
                    }
                }
            }
        }
    }
}

std::string TwoDigits(int v)
{
    char b[8];
    // v % 100 keeps the caption field to two digits, e.g. 2024 gives "24".
    std::snprintf(b, sizeof b, "%02d", v % 100);
    return b;
}

// A picture too large for the client that has a JPEG start and end but no real picture data
// between them.
std::string OversizePicture()
{
    std::string p(kOversizeBytes, '\0');
    // i % 0xFE gives values 0 to 253, so no 0xFF byte, the prefix of a JPEG marker, appears
    // between the start and the end.
    for (size_t i = 0; i < p.size(); ++i)
        p[i] = static_cast<char>(i % 0xFE);
    const char start[] = {'\xFF', '\xD8', '\xFF', '\xDB'};
    std::copy(start, start + 4, p.begin());
    p[p.size() - 2] = '\xFF';
    p[p.size() - 1] = '\xD9';
    return p;
}

} // namespace

uint64_t Fnv1a(std::string_view bytes)
{
    // Starts from the FNV-1a 64 offset basis. Each byte is XORed in and the hash is multiplied by
    // the FNV 64 prime, wrapping modulo 2^64.
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

bool ParseNumber(std::string_view text, long &value)
{
    const std::string s(text);
    char *end = nullptr;
    // Base 0 lets strtol read decimal, 0x hex and leading-0 octal. Success needs a non-empty text
    // read to its end, so "12x" and "" fail.
    value = std::strtol(s.c_str(), &end, 0);
    return !s.empty() && end && *end == '\0';
}

bool UsesNewHeader(const ModelProfile &profile)
{
    switch (profile.family) {
    // Four-character firmware strings compare as text. For family A, "1045" stays on the flag form
    // while "1046" or "1100" take the new form; firmware of any other length takes the new form.
    case Family::A: return profile.firmware.size() != 4 || profile.firmware >= "1046";
    case Family::B: return profile.firmware.size() != 4 || profile.firmware >= "1006";
    case Family::C: return true;
    case Family::D: return false;
    }
    return false;
}

PictureSize StreamPictureSize(Family family, int resolution, int videoMode)
{
    const bool pal = videoMode == 1;
    switch (family) {
    case Family::A: // fields: 228 lines NTSC, 276 PAL; no quarter size
        // Any resolution other than 0 gives the half width.
        return {resolution == 0 ? 640 : 320, pal ? 276 : 228};
    case Family::B:
    case Family::D:
        return {resolution == 0 ? 704 : 352, pal ? 288 : 240};
    case Family::C:
        // Family C uses 0 for full, 1 for half and anything else for quarter. Its sizes do not
        // depend on the video mode.
        return resolution == 0 ? PictureSize{640, 480} : resolution == 1 ? PictureSize{320, 240} : PictureSize{160, 120};
    }
    return {640, 480};
}

std::string MakeTestPicture(int width, int height, int channel, int frame, int hour, int minute, int second,
                            int quality, bool keepApp0)
{
    // One BGR byte triple per pixel, with rows stored bottom-up as EncodeBottomUpBgr takes them.
    std::vector<uint8_t> bgr(static_cast<size_t>(width) * height * 3);
    // A moving diagonal gradient.
    for (int y = 0; y < height; ++y) {
        uint8_t *row = bgr.data() + static_cast<size_t>(height - 1 - y) * width * 3;
        for (int x = 0; x < width; ++x) {
            // frame shifts the pattern from one frame to the next; channel shifts the third (red)
            // component by 16 per channel.
            row[x * 3 + 0] = static_cast<uint8_t>((x + frame * 4) & 0xFF);
            row[x * 3 + 1] = static_cast<uint8_t>((y * 2 + frame * 2) & 0xFF);
            row[x * 3 + 2] = static_cast<uint8_t>(((x + y) / 2 + channel * 16) & 0xFF);
        }
    }
    // Text grows with the width: at 640 wide the scale is 8, the channel number sits at (16, 16)
    // and the time line at y 72. Below 160 wide the scale stays at 1.
    const int scale = std::max(1, width / 80);
    DrawText(bgr, width, height, scale * 2, scale * 2, scale, TwoDigits(channel));
    DrawText(bgr, width, height, scale * 2, scale * 9, scale,
             TwoDigits(hour) + ":" + TwoDigits(minute) + ":" + TwoDigits(second));

    vexlo::CJpegEncoder encoder;
    std::string jpeg;
    if (!encoder.IsValid() || !encoder.EncodeBottomUpBgr(bgr.data(), width, height, quality, jpeg))
        return {};
    // The device's pictures begin with the quantisation table: drop the JFIF
    // segment (marker and its big-endian length) that the encoder writes.
    if (!keepApp0 && jpeg.size() > 6 && static_cast<uint8_t>(jpeg[2]) == 0xFF &&
        static_cast<uint8_t>(jpeg[3]) == 0xE0) {
        // The length counts its own two bytes but not the marker, so erasing 2 + length bytes from
        // offset 2 removes the whole segment. A length of 16 removes 18 bytes and leaves FF D8
        // followed by the next marker.
        const size_t length = (static_cast<uint8_t>(jpeg[4]) << 8) | static_cast<uint8_t>(jpeg[5]);
        jpeg.erase(2, 2 + length);
    }
    return jpeg;
}

StreamState::Settings StreamState::GetSettings() const
{
    std::lock_guard lock(m_mutex);
    return m_settings;
}

void StreamState::SetChannel(int channel)
{
    std::lock_guard lock(m_mutex);
    m_settings.channel = channel;
}

// Counts every armed fault down by one call and reports which ones fire now. A result field is 0
// when its count was 0 on entry, otherwise -1. A count then goes from 0 to -1, so each fault fires
// once: cut=2 fires on the third call (2, 1, then 0). Counts already at -1 stay off.
StreamState::Faults StreamState::TakeFaults()
{
    std::lock_guard lock(m_mutex);
    Faults due;
    for (auto [count, fire] : {std::pair{&m_faults.cut, &due.cut}, std::pair{&m_faults.garbage, &due.garbage},
                               std::pair{&m_faults.rejected, &due.rejected}, std::pair{&m_faults.app0, &due.app0},
                               std::pair{&m_faults.pause, &due.pause}, std::pair{&m_faults.oversize, &due.oversize}}) {
        if (*count == 0)
            *fire = 0;
        if (*count >= 0)
            --*count;
    }
    // pauseMs is copied whether or not the pause fires; Serve uses it only when due.pause is 0.
    due.pauseMs = m_faults.pauseMs;
    return due;
}

void StreamState::NoteSent(std::string_view picture)
{
    // Entries read "<size>:<16 hex digits>"; formatting and hashing happen before the lock is
    // taken.
    char entry[40];
    std::snprintf(entry, sizeof entry, "%zu:%016llx", picture.size(),
                  static_cast<unsigned long long>(Fnv1a(picture)));
    std::lock_guard lock(m_mutex);
    // m_sentCount counts every picture, so after 1,000 it exceeds the number of entries listed.
    ++m_sentCount;
    m_sent.emplace_back(entry);
    if (m_sent.size() > kSentKept)
        m_sent.pop_front();
}

// Applies the words in order under one lock. "sent" answers at once and ignores any later words.
// "reset" clears the list, the count and every fault but keeps the settings. The first bad word
// ends the line with "ERR <word>", and the words before it stay applied.
std::string StreamState::Control(std::string_view words)
{
    std::istringstream in{std::string(words)};
    std::string word;
    std::lock_guard lock(m_mutex);
    while (in >> word) {
        if (word == "sent") {
            std::string answer = std::to_string(m_sentCount);
            for (const std::string &e : m_sent)
                answer += " " + e;
            return answer;
        }
        if (word == "reset") {
            m_sent.clear();
            m_sentCount = 0;
            m_faults = {};
            continue;
        }
        const size_t eq = word.find('=');
        if (eq == std::string::npos)
            return "ERR " + word;
        const std::string key = word.substr(0, eq), value = word.substr(eq + 1);
        long n = 0;
        // "-" clears an optional field. For keys that need a number it is not one, so it is
        // rejected.
        const bool none = value == "-";
        const bool number = ParseNumber(value, n);
        auto word16 = [&](std::optional<uint16_t> &field) {
            if (!none && !number)
                return false;
            // Only the value's low 16 bits are kept, e.g. 0x12345 becomes 0x2345.
            field = none ? std::nullopt : std::optional<uint16_t>(static_cast<uint16_t>(n));
            return true;
        };
        auto byte8 = [&](std::optional<uint8_t> &field) {
            if (!none && !number)
                return false;
            field = none ? std::nullopt : std::optional<uint8_t>(static_cast<uint8_t>(n));
            return true;
        };
        // A key that needs a number falls through to the last else when the value is not one, and
        // so answers ERR. quality must also be 0 to 2, because it indexes kQualityOfSetting; text
        // keeps its first 16 characters.
        bool ok = true;
        Settings &s = m_settings;
        // form=new and form=flag force a form; any other value, "auto" included, returns to the
        // NEWHR rule.
        if (key == "form")
            s.newHeader = value == "new" ? std::optional<bool>(true)
                                         : value == "flag" ? std::optional<bool>(false) : std::nullopt;
        else if (key == "res" && number)
            s.resolution = static_cast<int>(n);
        else if (key == "mode" && number)
            s.videoMode = static_cast<int>(n);
        else if (key == "fps" && number)
            s.fps = static_cast<int>(n);
        else if (key == "quality" && number && n >= 0 && n <= 2)
            s.quality = static_cast<int>(n);
        else if (key == "repeat" && number)
            s.repeat = static_cast<int>(n);
        else if (key == "channel" && number)
            s.channel = static_cast<int>(n);
        else if (key == "motion")
            ok = word16(s.motion);
        else if (key == "e128")
            ok = word16(s.event128);
        else if (key == "e512")
            ok = word16(s.event512);
        else if (key == "retr")
            ok = byte8(s.retr);
        else if (key == "camera")
            ok = byte8(s.cameraMode);
        else if (key == "videoloss" && number)
            s.videoLoss = n != 0;
        else if (key == "backup" && number)
            s.networkBackup = n != 0;
        else if (key == "text")
            s.text = none ? std::string() : value.substr(0, 16);
        else if (key == "session")
            s.session = none ? std::nullopt : std::optional<std::string>(value);
        else if (key == "cut" && number)
            m_faults.cut = static_cast<int>(n);
        else if (key == "garbage" && number)
            m_faults.garbage = static_cast<int>(n);
        else if (key == "rejected" && number)
            m_faults.rejected = static_cast<int>(n);
        else if (key == "app0" && number)
            m_faults.app0 = static_cast<int>(n);
        else if (key == "oversize" && number)
            m_faults.oversize = static_cast<int>(n);
        else if (key == "pause") {
            long after = 0, ms = 0;
            const size_t comma = value.find(',');
            // "pause=3,200" arms a 200 ms silence before the fourth frame from now. Both parts
            // must parse, or nothing changes.
            ok = comma != std::string::npos && ParseNumber(value.substr(0, comma), after) &&
                 ParseNumber(value.substr(comma + 1), ms);
            if (ok) {
                m_faults.pause = static_cast<int>(after);
                m_faults.pauseMs = static_cast<int>(ms);
            }
        } else
            ok = false;
        if (!ok)
            return "ERR " + word;
    }
    return "OK";
}

void StreamState::Serve(const ModelProfile &profile, const HttpRequest &request, StreamIo &io)
{
    {
        const Settings s = GetSettings();
        // A request without a Cookie compares as an empty string.
        if (s.session && request.Param("Cookie").value_or("") != *s.session)
            return; // not this device's session: the connection closes
    }
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    // next is the planned send time of the following frame, moved on by one frame period after
    // each send.
    Clock::time_point next = start;
    // The pictures kept for "repeat", of one size and quality.
    std::vector<std::string> made;
    PictureSize madeSize{0, 0};
    int madeQuality = 0;
    for (int frame = 0;; ++frame) {
        const Settings s = GetSettings();
        const Faults due = TakeFaults();
        // The control port's form wins, and without one the profile's NEWHR rule decides. This is
        // checked every frame, so a form change applies mid-stream.
        const bool newForm = s.newHeader.value_or(UsesNewHeader(profile));
        // The default channel of -1 goes out as channel 1.
        const int channel = s.channel >= 0 ? s.channel : 1;

        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        const vexlo::DeviceTime clock{static_cast<uint16_t>(local.tm_year + 1900), static_cast<uint8_t>(local.tm_mon + 1),
                                      static_cast<uint8_t>(local.tm_mday),        static_cast<uint8_t>(local.tm_hour),
                                      static_cast<uint8_t>(local.tm_min),         static_cast<uint8_t>(local.tm_sec)};
        // The time value counts 5 ms steps since the stream began, so one second in gives 200.
        const uint32_t timeValue = static_cast<uint32_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count() / 5);

        // The picture; the new form's 16-bit length (family C: with the header)
        // bounds its size.
        const PictureSize size = StreamPictureSize(profile.family, s.resolution, s.videoMode);
        // Kept pictures are dropped when the size or the quality changes, so a repeated set never
        // mixes them.
        if (made.empty() || madeSize.width != size.width || madeSize.height != size.height ||
            madeQuality != s.quality) {
            made.clear();
            madeSize = size;
            madeQuality = s.quality;
        }
        std::string picture;
        // The oversize fault applies only to the flag form; on the new form its turn passes
        // without effect.
        if (due.oversize == 0 && !newForm) {
            picture = OversizePicture();
        } else if (s.repeat > 0 && due.app0 != 0 && made.size() >= static_cast<size_t>(s.repeat)) {
            picture = made[static_cast<size_t>(frame) % made.size()];
        } else {
            // A repeated set shows the same pictures whenever it is made, so that the
            // sets of two qualities differ only by their quality.
            const bool repeated = s.repeat > 0 && due.app0 != 0;
            // In a repeated set the pattern index is the number of pictures kept so far, not the
            // frame number.
            const int content = repeated ? static_cast<int>(made.size()) : frame;
            // Quality drops by 20 until the picture fits the new form's 16-bit length with room
            // for the longest header. Setting 0 tries 70, 50, 30 and 10; setting 2 tries 30 and
            // 10. If even 10 is too large, the last attempt is sent. The flag form takes the first
            // attempt.
            for (int quality = kQualityOfSetting[s.quality]; quality >= 10; quality -= 20) {
                picture = MakeTestPicture(size.width, size.height, channel, content, local.tm_hour, local.tm_min,
                                          local.tm_sec, quality, due.app0 == 0);
                if (!newForm || picture.size() <= 65535 - vexlo::kMaxNewHeaderLength)
                    break;
            }
            if (repeated)
                made.push_back(picture);
        }
        // An encoder failure ends the stream.
        if (picture.empty())
            return;

        std::vector<uint8_t> header;
        if (newForm) {
            NewHeaderFields f;
            f.dwFrameLength = static_cast<uint32_t>(picture.size());
            f.bLengthCountsHeader = profile.family == Family::C;
            // A channel of 16 or more sends its low four bits here, stream mode 0 and the
            // extension's kExtChannel16 bit. Below 16 the channel fills both fields.
            f.byChannel = static_cast<uint8_t>(channel & 0x0F);
            f.byStreamMode = static_cast<uint8_t>(channel < 16 ? channel : 0);
            f.wMotionDetect = s.motion;
            f.wEventWord128 = s.event128;
            f.wEventWord512 = s.event512;
            f.dwTimeValue = timeValue;
            f.dwPackedDateTime = vexlo::PackDeviceTime(clock);
            if (!s.text.empty())
                f.szText = vexlo::HeaderText(s.text);
            FrameHeaderExtension x;
            if (s.resolution != 0) {
                x.wExtension |= vexlo::kExtImageSize;
                x.byImageSize = 1;
            }
            if (s.retr) {
                x.wExtension |= vexlo::kExtRetr;
                x.byRetrState = *s.retr;
            }
            if (s.networkBackup)
                x.wExtension |= vexlo::kExtNetworkBackup;
            if (s.videoLoss)
                x.wExtension |= vexlo::kExtVideoLoss;
            if (channel >= 16)
                x.wExtension |= vexlo::kExtChannel16;
            if (s.cameraMode) {
                x.wExtension |= vexlo::kExtCameraMode;
                x.byCameraMode = *s.cameraMode;
            }
            // The extension goes out only when at least one of its bits is set.
            if (x.wExtension != 0)
                f.extension = x;
            header = vexlo::EncodeRtphNewHeader(f);
        } else {
            FlagHeaderFields f;
            f.dwFrameLength = static_cast<uint32_t>(picture.size());
            if (!s.text.empty())
                f.szText = vexlo::HeaderText(s.text);
            f.byRetrState = s.retr;
            f.byImageSize = static_cast<uint8_t>(s.resolution != 0 ? 1 : 0);
            f.dwTimeValue = timeValue;
            f.byChannel = static_cast<uint8_t>(channel);
            f.wEventWord128 = s.event128;
            f.wMotionDetect = s.motion;
            f.wEventWord512 = s.event512;
            f.bNetworkBackup = s.networkBackup;
            f.byStreamMode = static_cast<uint8_t>(channel);
            f.bVideoLoss = s.videoLoss;
            f.dwPackedDateTime = vexlo::PackDeviceTime(clock);
            header = vexlo::EncodeRtphFlagHeader(f);
        }

        // Faults that go in front of this frame.
        if (due.pause == 0 && !io.pause(due.pauseMs))
            return;
        // The order in front of a frame is pause, junk bytes, rejected header, then the frame
        // itself. Any failed write ends the stream.
        if (due.garbage == 0 && !io.send(std::string(kGarbageBytes, 'J')))
            return;
        if (due.rejected == 0) {
            // The rejected header is either a new-form header with version 2 and length 0, or a
            // flag-form header with only stream mode and video loss set. Either way no picture
            // follows.
            const std::vector<uint8_t> bad =
                newForm ? vexlo::EncodeRtphNewHeader({.wVersion = 2, .dwFrameLength = 0})
                        : vexlo::EncodeRtphFlagHeader({.byStreamMode = static_cast<uint8_t>(channel), .bVideoLoss = true});
            if (!io.send(std::string(bad.begin(), bad.end())))
                return;
        }

        std::string bytes(header.begin(), header.end());
        // A cut frame never reaches NoteSent, so "stream sent" lists only whole pictures.
        if (due.cut == 0) {
            bytes += picture.substr(0, picture.size() / 2);
            io.send(bytes);
            return; // the connection closes mid-picture
        }
        bytes += picture;
        NoteSent(picture); // before the send, so that the list is never behind the client
        if (!io.send(bytes))
            return;

        // An fps of -1 gives 25 for PAL and 30 otherwise. An fps of 0 skips pacing and sends as
        // fast as the connection takes.
        const int fps = s.fps >= 0 ? s.fps : (s.videoMode == 1 ? 25 : 30);
        if (fps > 0) {
            // At 30 fps the period is 33,333 µs after integer division.
            next += std::chrono::microseconds(1000000 / fps);
            const Clock::time_point t = Clock::now();
            // More than a second behind, the schedule restarts from now instead of sending a burst
            // to catch up.
            if (next < t - std::chrono::seconds(1))
                next = t; // far behind: start the pace anew
            // The wait is cut to whole milliseconds, so a wait under 1 ms becomes pause(0).
            if (next > t &&
                !io.pause(static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(next - t).count())))
                return;
        }
    }
}

void RegisterStreamCommands(Device &device)
{
    device.Register("/SetChannel.cgi", [](Device &d, const HttpRequest &request) {
        long channel = 0;
        // A CH that is missing or not a number leaves the channel as it was; the reply is the same
        // either way.
        if (const auto ch = request.Param("CH"); ch && ParseNumber(*ch, channel))
            d.Stream().SetChannel(static_cast<int>(channel));
        return HttpReply{};
    });
    device.RegisterStream("/Getvideo.cgi", [](Device &d, const HttpRequest &request, StreamIo &io) {
        // Any other Fake value, or none, gets the live stream.
        if (request.Param("Fake") == "1") {
            d.Firmware().KeepAlive(io); // the firmware upload's keep-alive: held, nothing sent
            return;
        }
        d.Stream().Serve(d.Profile(), request, io);
    });
}

} // namespace devicesim
