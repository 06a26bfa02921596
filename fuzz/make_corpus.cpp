// Writes the seed corpora of the fuzz targets: make_fuzz_corpus <folder>
// [target...] fills <folder>/<target>/ (of every target, or of those named) with inputs made by the system's own encoders and writers
// (frame headers, the record writer, the address book, the settings and alarm
// event files, the alarm tone, discovery datagrams), records of our own key
// file data/CtrlFile.ini, and replies of the device simulator, which
// runs in this process on 127.0.0.1. Each input starts with the bytes its
// target reads as options (see the target's file).
#include "backup/core/cd_burner.h"
#include "backup/core/disc_write_rules.h"
#include "backup/core/player_link_message.h"
#include "core/address_book_file.h"
#include "core/settings.h"
#include "core/sys_cfg_copies.h"
#include "firmware/core/firmware_files.h"
#include "liveview/frame_header_encoder.h"
#include "liveview/jpeg_codec.h"
#include "liveview/picture_bytes.h"
#include "net/cgi_channel.h"
#include "net/cgi_reply.h"
#include "net/cgi_request.h"
#include "net/search_packet.h"
#include "net/sys_cfg_sections.h"
#include "platform/bytes.h"
#include "recording/record_file.h"
#include "recording/system_config.h"
#include "setup_core/server_log.h"
#include "sim_device.h"
#include "sim_server.h"
#include "support/media_files.h"
#include "support/temp_dir.h"

#include <QString>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// Writes the alarm tone as a wave file at the given path and returns false on failure. WaveSeeds
// reads the file back.
bool WriteAlarmTone(const QString &path); // tools/skingen/alarm_tone.cpp

using namespace vexlo;
using Bytes = std::vector<uint8_t>;

namespace {

// Set from the first argument in main before any Seed call.
std::filesystem::path g_root;
// Counts the inputs that passed Seed's target filter. main prints it at the end.
int g_written = 0;

// Copies the bytes one for one, embedded zeros included.
std::string Text(const Bytes &b)
{
    return std::string(b.begin(), b.end());
}

std::vector<std::string> g_only; // the targets to write; empty: all

// A target that is not in a non-empty g_only is skipped. The target's folder is made on demand, a
// second seed with the same name replaces the first, and binary mode keeps each byte as given.
void Seed(const char *target, const std::string &name, const std::string &bytes)
{
    if (!g_only.empty() && std::find(g_only.begin(), g_only.end(), target) == g_only.end())
        return;
    const std::filesystem::path folder = g_root / target;
    std::filesystem::create_directories(folder);
    std::ofstream(folder / name, std::ios::binary) << bytes;
    ++g_written;
}

std::string Cat(std::initializer_list<std::string> parts)
{
    std::string out;
    for (const std::string &p : parts)
        out += p;
    return out;
}

std::string Byte(uint8_t b)
{
    return std::string(1, static_cast<char>(b));
}

// A string as FuzzedDataProvider::ConsumeRandomLengthString reads it back.
std::string ProviderString(const std::string &s)
{
    std::string out;
    for (const char c : s) {
        out += c;
        // A backslash is doubled because the provider reads two backslashes as one. A backslash
        // followed by anything else ends the string, so the closing "\\x" ends it. For example,
        // a\b becomes a\\b\x.
        if (c == '\\')
            out += '\\';
    }
    return out + "\\x";
}

// ---- live stream ----

std::string NewHeader(uint32_t length, uint8_t channel, bool full, bool familyC = false)
{
    NewHeaderFields f;
    f.dwFrameLength = length;
    // Family C's length counts the header, matching the target's family choice.
    f.bLengthCountsHeader = familyC;
    f.byChannel = channel;
    // The stream mode follows the channel, and the time value differs per channel, so the headers
    // in a run stay distinct.
    f.byStreamMode = channel;
    f.dwTimeValue = 1000u + channel;
    f.dwPackedDateTime = 0x1C4A3A4F;
    if (full) {
        f.wMotionDetect = 0x0004;
        f.wEventWord128 = 0x0001;
        f.wEventWord512 = 0;
        f.szText = HeaderText("CAM1");
        f.byOption = 1;
        FrameHeaderExtension e;
        // Every extension flag is set, so the image size, retr state and camera mode bytes are all
        // written.
        e.wExtension = kExtImageSize | kExtRetr | kExtVideoLoss | kExtNetworkBackup | kExtCameraMode | kExtChannel16;
        e.byImageSize = 1;
        e.byRetrState = 1;
        e.byCameraMode = 2;
        f.extension = e;
    }
    return Text(EncodeRtphNewHeader(f));
}

std::string FlagHeader(uint32_t length, uint8_t channel, bool full)
{
    FlagHeaderFields f;
    f.dwFrameLength = length;
    f.dwTimeValue = 1000u + channel;
    f.byStreamMode = channel;
    // A plain header carries only the length, time and stream mode. A full one fills every
    // optional field and sets both bools.
    if (full) {
        f.szText = HeaderText("CAM2");
        f.byRetrState = 1;
        f.byImageSize = 0;
        f.byOption = 0;
        f.byChannel = channel;
        f.wEventWord128 = 0x0002;
        f.wMotionDetect = 0x0100;
        f.wEventWord512 = 0x0001;
        f.bNetworkBackup = true;
        f.bVideoLoss = true;
        f.dwPackedDateTime = 0x1C4A3A4F;
    }
    return Text(EncodeRtphFlagHeader(f));
}

void LiveSeeds()
{
    // Parser options (fuzz/parser_config.h): new form, family B (2) or D (4) or
    // C (3), alarm gate open.
    const uint8_t newB = 0x01 | (2 << 1) | 0x40, flagD = (4 << 1) | 0x40 | 0x10, newC = 0x01 | (3 << 1);
    // The second option byte follows, then the headers with no picture bytes, since frame_header
    // reads headers only.
    Seed("frame_header", "new-full", Cat({Byte(newB), Byte(0), NewHeader(1000, 3, true)}));
    Seed("frame_header", "new-plain", Cat({Byte(newB), Byte(0), NewHeader(1000, 1, false)}));
    Seed("frame_header", "new-family-c", Cat({Byte(newC), Byte(0), NewHeader(1000, 1, true, true)}));
    Seed("frame_header", "flag-full", Cat({Byte(flagD), Byte(0), FlagHeader(1000, 2, true)}));
    // Three flag headers back to back with lengths 0, 10 and 0. The alarm route sees three event
    // words in turn.
    Seed("frame_header", "flag-run",
         Cat({Byte(flagD | 0x80), Byte(2), FlagHeader(0, 2, true), FlagHeader(10, 1, false), FlagHeader(0, 3, true)}));
    Seed("frame_header", "new-run",
         Cat({Byte(newB), Byte(1), NewHeader(0, 1, true), NewHeader(0, 2, false), NewHeader(5, 3, true)}));

    // The sizes 300, 1900 and 64 match the frame lengths of the headers placed in front of them
    // below.
    const std::string pic1 = Text(test::PictureBytes(300, 1)), pic2 = Text(test::PictureBytes(1900, 2));
    const std::string pic3 = Text(test::PictureBytes(64, 3, 0xC0)); // not a picture the client decodes
    // Four values of the stream framer's third option byte, each seed named by its decimal value:
    // 0, 17, 66 and 131.
    for (const uint8_t cut : {uint8_t{0}, uint8_t{0x11}, uint8_t{0x42}, uint8_t{0x83}}) {
        const std::string c = std::to_string(cut);
        Seed("stream_framer", "new-" + c,
             Cat({Byte(newB), Byte(0), Byte(cut), NewHeader(300, 1, true), pic1, NewHeader(1900, 2, false), pic2}));
        Seed("stream_framer", "flag-" + c,
             Cat({Byte(flagD), Byte(0), Byte(cut), FlagHeader(300, 1, false), pic1, FlagHeader(64, 2, true), pic3,
                  FlagHeader(1900, 2, true), pic2}));
    }
    // Bytes that are no header, then a picture end and a good frame behind it.
    Seed("stream_framer", "resync",
         Cat({Byte(flagD), Byte(0), Byte(0), FlagHeader(300, 1, false), "garbage\xFF\xD9", FlagHeader(300, 1, false),
              pic1}));
    // A family C header whose length 300 is followed by a 300-byte picture.
    Seed("stream_framer", "family-c",
         Cat({Byte(newC), Byte(0), Byte(0x21), NewHeader(300, 1, true, true), pic1}));

    // Small pictures (the target refuses large ones to keep its runs quick) of
    // even and odd sizes, from our encoder.
    CJpegEncoder encoder;
    const struct {
        int width, height, quality;
    } pictures[] = {{176, 72, 75}, {88, 36, 50}, {33, 17, 90}, {8, 8, 10}};
    for (const auto &p : pictures) {
        std::vector<uint8_t> bgr(static_cast<size_t>(p.width) * p.height * 3);
        // A fixed, varying pattern gives the encoder detail to code. For example, byte 100 gets
        // 700 + 1 = 701, stored as 189.
        for (size_t i = 0; i < bgr.size(); ++i)
            bgr[i] = static_cast<uint8_t>(i * 7 + i / 97);
        std::string jpeg;
        // A picture the encoder refuses is skipped without failing the run.
        if (encoder.EncodeBottomUpBgr(bgr.data(), p.width, p.height, p.quality, jpeg))
            Seed("jpeg_decode", std::to_string(p.width) + "x" + std::to_string(p.height), jpeg);
    }
}

// ---- command channel, from the simulator ----

// One exchange on a connection of its own: the client's request header for
// `target`, every byte of the reply up to the device's close.
std::string Exchange(uint16_t port, const std::string &target)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string reply;
    // A failed connect leaves the reply empty, and the descriptor is closed in either case.
    if (::connect(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa) == 0) {
        const std::string request = BuildRequestHeader(target, std::nullopt, "127.0.0.1");
        ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
        char buffer[4096];
        // Reads until the device closes (recv returns 0) or an error, so the reply holds both the
        // header and the body.
        for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
            reply.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return reply;
}

std::string Body(const std::string &reply)
{
    // The body starts after the first blank line. A reply cut inside its header gives an empty
    // body.
    const size_t end = reply.find("\r\n\r\n");
    return end == std::string::npos ? std::string() : reply.substr(end + 4);
}

// Each model gets a fresh simulator. A simulator that fails to start ends the whole function with
// false.
bool NetSeeds()
{
    for (const char *model : {"K9P2", "K3T1"}) {
        devicesim::DeviceSim sim;
        devicesim::SimOptions options;
        options.model = model;
        options.control = false;
        std::string error;
        if (!sim.Start(options, &error)) {
            std::fprintf(stderr, "make_fuzz_corpus: simulator %s: %s\n", model, error.c_str());
            return false;
        }
        const uint16_t port = sim.Port();
        const std::string m = model;

        CgiRequest login(kCgiLogin);
        login.AddParam("Username", "admin");
        login.AddParam("Password", "admin");
        const std::string loginReply = Exchange(port, login.GetRequestBuffer());
        // The login must come first: its Session-ID is sent as the Cookie of every later request.
        const std::string session = KeyValueReply(Body(loginReply)).GetText("Session-ID");

        CgiRequest info(kCgiGetdeviceinfo);
        info.AddParam("Cookie", session);
        info.AddIntParam("RES", 0);
        info.AddIntParam("QUA", 0);
        info.AddIntParam("NEWHR", 1);
        const std::string infoReply = Exchange(port, info.GetRequestBuffer());

        CgiRequest all(kCgiGetSysCfg);
        all.AddParam("Cookie", session);
        all.AddParam("Option", "ALL");
        all.AddIntParam("Size", 0);
        const std::string allReply = Exchange(port, all.GetRequestBuffer());

        CgiRequest inf(kCgiGetSysCfg);
        inf.AddParam("Cookie", session);
        inf.AddParam("Option", "INF");
        // The INF section is asked for at its own size, while ALL is asked for with size 0.
        inf.AddIntParam("Size", static_cast<int32_t>(kSysCfgINFBytes));
        const std::string infReply = Exchange(port, inf.GetRequestBuffer());

        CgiRequest hdd(kCgiGetDvrHDD);
        hdd.AddParam("Cookie", session);
        const std::string hddReply = Exchange(port, hdd.GetRequestBuffer());

        // An unknown command, seeded as the "404" reply.
        const std::string notFound = Exchange(port, "/NoSuchCommand.cgi");
        // Each fault is set on /GetVersion.cgi just before its exchange, so each of the three
        // replies carries the fault it is named for.
        sim.Faults().Set("/GetVersion.cgi", *devicesim::ParseFault("length=lower pad=40"));
        const std::string lower = Exchange(port, "/GetVersion.cgi");
        sim.Faults().Set("/GetVersion.cgi", *devicesim::ParseFault("bodysize=16 announce=30"));
        const std::string shortBody = Exchange(port, "/GetVersion.cgi");
        sim.Faults().Set("/GetVersion.cgi", *devicesim::ParseFault("status=202"));
        const std::string busy = Exchange(port, "/GetVersion.cgi");
        // Stopped only after every exchange, since the replies are all read from the running
        // simulator.
        sim.Stop();

        const std::pair<const char *, const std::string *> replies[] = {
            {"login", &loginReply}, {"devinfo", &infoReply}, {"sysinf", &infReply},   {"404", &notFound},
            {"lower", &lower},      {"short", &shortBody},   {"busy", &busy},
        };
        for (const auto &[name, reply] : replies) {
            // The full replies go to reply_header behind option byte 0x80 and to cgi_channel
            // behind the two bytes 6 and 1.
            Seed("reply_header", m + "-" + name, Byte(0x80) + *reply);
            Seed("cgi_channel", m + "-" + name, Byte(6) + Byte(1) + *reply);
        }
        // The login reply again, behind a different option byte for each target.
        Seed("reply_header", m + "-login-limit", Byte(40) + loginReply);
        Seed("cgi_channel", m + "-login-pieces", Byte(4) + Byte(3) + loginReply);
        Seed("cgi_channel", m + "-syscfg-all", Byte(6) + Byte(2) + allReply);
        // These targets read only the body, so the reply header is stripped.
        Seed("key_value_reply", m + "-login", Body(loginReply));
        Seed("key_value_reply", m + "-devinfo", Body(infoReply));
        Seed("dvr_hdd", m, Body(hddReply));

        // Layout bit and firmware choice (fuzz/sys_cfg_all.cpp): 1051/1052 for
        // the DVR layout, 1006/1007 for the compact one.
        const uint8_t layout = m == "K3T1" ? 1 : 0;
        // The first byte is layout | firmware << 1. For example, K3T1 with firmware 3 gives 1 | 6
        // = 7.
        for (const uint8_t firmware : {uint8_t{0}, uint8_t{1}, uint8_t{3}, uint8_t{4}})
            Seed("sys_cfg_all", m + "-fw" + std::to_string(firmware), Byte(layout | (firmware << 1)) + Body(allReply));
        // The sheet's loading (fuzz/sheet_baseline.cpp): the same choice, then
        // the family (K9P2 family A, K3T1 family B) and the feature mask.
        const uint8_t family = m == "K3T1" ? 2 : 1;
        // A second byte follows: family | features << 3. For example, K9P2 with features 2 gives 1
        // | 16 = 17, and K3T1 with firmware 11 has first byte 1 | 22 = 23.
        for (const uint8_t firmware : {uint8_t{0}, uint8_t{8}, uint8_t{9}, uint8_t{10}, uint8_t{11}})
            for (const uint8_t features : {uint8_t{0}, uint8_t{2}})
                Seed("sheet_baseline", m + "-fw" + std::to_string(firmware) + "-f" + std::to_string(features),
                     Byte(layout | (firmware << 1)) + Byte(family | (features << 3)) + Body(allReply));
    }
    return true;
}

// ---- section images, written by the section models ----

template <class M> std::string Packed(const M &m)
{
    // Copies whatever Pack returns into a string, byte for byte.
    const auto image = m.Pack();
    return std::string(image.begin(), image.end());
}

void SysCfgSectionSeeds()
{
    // The selector byte is the section's number (fuzz/sys_cfg_sections.cpp);
    // 0x80 chooses the older PPPOE layout.
    const auto seed = [](uint8_t selector, const std::string &name, const std::string &image) {
        // The selector byte comes first, then the section image exactly as Pack wrote it.
        Seed("sys_cfg_sections", name, Byte(selector) + image);
    };
    SysCfgINF inf;
    inf.featureMask = 512;
    inf.modelText = "LMT-816";
    seed(0, "inf", Packed(inf));
    SysCfgIP ip;
    ip.address = {192, 168, 1, 20};
    ip.mask = {255, 255, 255, 0};
    ip.gateway = {192, 168, 1, 1};
    ip.webPort = 8080;
    ip.ipType = 2;
    ip.bitRate = 4;
    seed(1, "ip", Packed(ip));
    SysCfgSECURE secure;
    secure.maxAccounts = 5;
    secure.loginRecordFlags = 0x05;
    // Empty slots and a name of exactly 15 characters sit among ordinary ones. The life times
    // include -1.
    secure.names = {"admin", "viewer", "", "operator15chars", ""};
    secure.passwords = {"admin", "guest", "", "p", ""};
    secure.levels = {30, 0, 0, 20, 0};
    secure.lifeTimes = {-1, 60, 0, 1440, 0};
    seed(2, "secure", Packed(secure));
    SysCfgDNS dns;
    dns.autoDns = 1;
    dns.server = {8, 8, 4, 4};
    seed(3, "dns", Packed(dns));
    SysCfgSMTP smtp;
    smtp.auth = 2;
    smtp.ddnsEnable = 1;
    smtp.mailServer = "mail.example.net";
    smtp.senderFirst = "alarms.frontdoo";
    smtp.provider = "dyndns";
    smtp.ddnsUser = "user";
    smtp.ddnsPassword = "pass";
    // Recipients with and without a display name, plus two empty ones.
    smtp.recipients = {"Guard <guard@example.net>", "<desk@example.net>", "", ""};
    smtp.ddnsDomain = "cam.example.net";
    smtp.loginUser = "mailer";
    smtp.loginPassword = "secret";
    seed(4, "smtp", Packed(smtp));
    SysCfgFTP ftp;
    ftp.server = "ftp.example.net";
    ftp.user = "up";
    ftp.password = "load";
    ftp.directory = "/alarms";
    ftp.port = 21;
    seed(5, "ftp", Packed(ftp));
    SysCfgPPPOE pppoe;
    // A user name of 31 characters.
    pppoe.user = "dsl-user-with-a-long-name-31chr";
    pppoe.password = "dsl";
    seed(6, "pppoe-new", Packed(pppoe));
    SysCfgPPPOE old;
    old.oldLayout = true;
    old.user = "dsl-user";
    old.password = "dsl";
    // 0x86 is 0x80 | 6: the old-layout flag plus PPPOE's section number.
    seed(0x86, "pppoe-old", Packed(old));
    SysCfgSYSTEM system;
    system.title = "LOBBY";
    seed(7, "system-title", Packed(system));
    // Reset to defaults, so the second seed carries only the continuation and no title.
    system = {};
    system.mailContinuation = "r@example.com";
    seed(7, "system-continuation", Packed(system));
    SysCfgSNTP sntp;
    sntp.zoneHours = -3;
    sntp.zoneMinutes = -30;
    sntp.zoneIndex = 18;
    sntp.timeSource = 1;
    sntp.timeServer = "pool.example.org";
    seed(8, "sntp", Packed(sntp));
    seed(9, "img", Packed(SysCfgIMG{}));
    SysCfgRS485 rs485;
    // All 16 entries are filled with ids 1 to 16 and alternating kinds.
    for (size_t i = 0; i < 16; ++i) {
        rs485.ids[i] = static_cast<uint8_t>(i + 1);
        rs485.kinds[i] = i % 2;
        rs485.bauds[i] = 9600;
    }
    rs485.channelName1 = "GAT";
    rs485.channelName2 = "YRD";
    seed(10, "rs485", Packed(rs485));
    SysCfgALARM alarm;
    alarm.pictures = 3;
    alarm.trigger = 3;
    alarm.resolution = 1;
    alarm.duration = 0xFFFF;
    alarm.sourceBits = 0x0C;
    seed(11, "alarm", Packed(alarm));
    SysCfgONLINE online;
    online.entries[0] = {"admin", {127, 0, 0, 1}, 30, 0, 1, 0};
    online.entries[1] = {"viewer", {10, 0, 0, 9}, 0, 2, 2, 1};
    seed(12, "online", Packed(online));
    SysCfgDVRLIVE live;
    for (size_t i = 0; i < 16; ++i) {
        live.brightness[i] = live.contrast[i] = live.hue[i] = live.saturation[i] = 128;
        live.titles[i] = "CAM" + std::to_string(100 + i);
        live.motion[i] = i % 2;
        // Every mask byte is set.
        live.masks[i].fill(0xFF);
    }
    seed(13, "dvrlive", Packed(live));
    seed(14, "dvrosd", Packed(SysCfgDVROSD{}));
    SysCfgDVRREC rec;
    rec.record.fill(1);
    rec.days = {10, 8, 9, 0, 1, 7, 0};
    rec.starts[0] = 0x081E;
    rec.ends[0] = 0x112D;
    seed(15, "dvrrec", Packed(rec));
    SysCfgPERI peri;
    peri.model1 = 25;
    peri.model2 = 3;
    peri.baud1 = 115200;
    peri.baud2 = 2400;
    peri.id1 = 1;
    peri.id2 = 2;
    seed(16, "peri", Packed(peri));
}

// ---- files ----

bool SettingsSeeds()
{
    // The temporary folder serves as the program folder, so the settings file is written there and
    // removed with it.
    const test::TempDir folder;
    CSettingINI settings;
    settings.m_strProgramFolder = folder.Path() + "/";
    settings.m_strRecordPath = "/home/user/Desktop";
    settings.m_strSnapshotPath = "/home/user/Desktop";
    settings.m_strUpgradeFWPath = "/home/user/fw/";
    settings.m_strTriggerWavPath = "/opt/vexlo/alarm.wav";
    if (!settings.Save(5))
        return false;
    // Read before any change, so this seed holds the saved defaults.
    const std::string fresh = test::ReadFileBytes(settings.SettingsPath());
    settings.m_strDeviceAddress = "camera.example";
    settings.m_wWebPort = 8080;
    settings.m_iBrightness = -12;
    settings.m_strRecordPath = "/home/user/Recordings";
    if (!settings.Save(9))
        return false;
    const std::string changed = test::ReadFileBytes(settings.SettingsPath());
    // A comment line and a foreign section with CRLF line ends come before the settings text.
    const std::string withOthers = "; kept by hand\r\n[Other]\r\nkey=1\r\n\r\n" + changed;

    Seed("setting_ini", "defaults", fresh);
    Seed("setting_ini", "changed", changed);
    Seed("setting_ini", "other-section", withOthers);
    // The order follows ini_file's reads: section, key and value as provider strings, then the
    // remaining bytes as the file text.
    Seed("ini_file", "server-port", ProviderString(kSettingSection) + ProviderString("ServerPort") +
                                        ProviderString("8080") + changed);
    // The value has blanks and quotes around it. The ini_file target expects it stored as two,
    // after trimming the blanks and then stripping the quotes.
    Seed("ini_file", "new-section", ProviderString("Other") + ProviderString("key") + ProviderString(" \"two\" ") +
                                        withOthers);
    // "Record Path" has a blank inside, which the target's plain-name test accepts.
    Seed("ini_file", "new-key", ProviderString(kSettingSection) + ProviderString("Record Path") +
                                    ProviderString("/tmp/rec") + fresh);
    return true;
}

void AddressBookSeeds()
{
    // Long comments of 140 and 136 bytes, and non-ASCII bytes in the user and comment fields.
    const std::vector<IPRecord> book = {
        {"admin", "127.0.0.1", "office", 80},
        {"viewer", "camera.example", std::string(140, 'c'), 8080},
        {"\xC3\xA9t\xC3\xA9", "10.0.0.2", "caf\xC3\xA9 " + std::string(130, '\xA9'), 9999},
    };
    Seed("ip_record", "one", EncodeIPRecords({book[0]}));
    Seed("ip_record", "three", EncodeIPRecords(book));
    // Four bytes after the last whole record.
    Seed("ip_record", "three-and-tail", EncodeIPRecords(book) + "tail");
}

bool RecordingSeeds()
{
    const test::TempDir folder;
    const std::string pictures[] = {Text(test::PictureBytes(64, 1)), Text(test::PictureBytes(90, 2))};
    auto record = [&](const std::string &base, int frames, bool close, bool videoLoss) -> std::string {
        // Each call makes an alarm record file with a header, frames written in turn and, when
        // close is set, the frame index and the header count.
        CRecordFile file(kRecordKindAlarm);
        if (!file.Create(folder.Path() + "/", base))
            return {};
        uint32_t offset = file.WriteFileHeader("127.0.0.1", "admin");
        // The slots are 8 bytes apart. Slot 0 holds the first frame's offset and slot i+1 the
        // offset after frame i. With 3 frames that is 32 bytes, at offsets 0, 8, 16 and 24.
        std::vector<uint8_t> index(8 * static_cast<size_t>(frames) + 8, 0);
        PutLe32(index.data(), offset);
        for (int i = 0; i < frames; ++i) {
            const std::string &jpeg = pictures[i % 2];
            PreAlarmFrameRecord r;
            r.dwFrameNumber = static_cast<uint32_t>(i + 1);
            r.dwJpegSize = static_cast<uint32_t>(jpeg.size());
            r.bySelectedChannel = 1;
            // With videoLoss, only the second frame is flagged.
            r.dwFlags = videoLoss && i == 1 ? 1 : 0;
            // Timestamps are 165 apart, starting at 5000.
            r.dwTimeStamp = 5000u + 165u * static_cast<uint32_t>(i);
            r.wWidth = 640;
            r.wHeight = 480;
            offset += file.WriteFrame(r, reinterpret_cast<const uint8_t *>(jpeg.data()), r.dwJpegSize);
            PutLe32(index.data() + 8 * static_cast<size_t>(i + 1), offset);
        }
        if (close) {
            const auto n = static_cast<uint32_t>(frames);
            // Only the first n*8 bytes go to the file: the start of each frame, but not the final
            // slot.
            file.WriteFrameIndex(index.data(), n * 8, n);
            // With 3 frames the last time is 5000 + 330 = 5330. For closed-empty, n is 0 and the
            // unsigned sum wraps to 4835.
            file.UpdateHeaderCount(n, 5000u + 165u * (n - 1));
        }
        const std::string path = file.Path();
        file.Close();
        return test::ReadFileBytes(path);
    };
    const std::pair<const char *, std::string> files[] = {
        {"closed-3", record("a", 3, true, false)},
        {"closed-video-loss", record("b", 2, true, true)},
        {"recording", record("c", 2, false, false)},
        {"closed-empty", record("d", 0, true, false)},
    };
    for (const auto &[name, bytes] : files) {
        // A file that could not be created comes back empty, and that fails the whole function.
        if (bytes.empty())
            return false;
        Seed("qzr_reader", name, bytes);
    }

    // The alarm event file as the alarm recorder writes it: events r0, r1, r2.
    const test::TempDir programFolder;
    SystemConfig config(programFolder.Path() + "/");
    for (int i = 0; i < 3; ++i) {
        config.AlarmDB_BeginRecord("r" + std::to_string(i));
        config.AlarmDB_SetAlarmTime(SystemTime{2024, 5, 3, 17, 12, 30, static_cast<uint16_t>(i), 0});
        // Each event is appended with the value 10*i. A failed append stops the seeds here.
        if (!config.AlarmDB_AppendRecord(static_cast<uint32_t>(10 * i), "127.0.0.1"))
            return false;
    }
    const std::string alarms = test::ReadFileBytes(config.AlarmDBPath());
    // Options (fuzz/alarm_db.cpp): bit 0 of the first byte: the save; the
    // second byte: the entries marked deleted.
    Seed("alarm_db", "append", Byte(0) + Byte(0) + alarms);
    Seed("alarm_db", "append-empty", Byte(0) + Byte(0));
    // 0x02 sets bit 1, marking entry r1 as deleted. 0xFF marks every entry.
    Seed("alarm_db", "save-delete-r1", Byte(1) + Byte(0x02) + alarms);
    Seed("alarm_db", "save-delete-all", Byte(1) + Byte(0xFF) + alarms);
    return true;
}

bool WaveSeeds()
{
    const test::TempDir folder;
    const std::string path = folder / "alarm.wav";
    if (!WriteAlarmTone(QString::fromStdString(path)))
        return false;
    const std::string tone = test::ReadFileBytes(path);
    // The header of 44 bytes and the first 400 bytes of sound.
    const std::string shortTone = tone.substr(0, 44 + 400);
    Seed("wave", "alarm-tone", tone);
    Seed("wave", "alarm-tone-cut", shortTone);
    // A list chunk of odd size (with its pad byte) between format and data.
    Seed("wave", "alarm-tone-list", shortTone.substr(0, 36) + std::string("LIST\x03\0\0\0abc\0", 12) +
                                        shortTone.substr(36));
    return true;
}

// ---- discovery ----

void DiscoverySeeds()
{
    DeviceNetworkSettings device;
    device.byMac = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55}; // the request's target (fuzz/search_datagram.cpp)
    device.byIP = {127, 0, 0, 2};
    device.byMask = {255, 0, 0, 0};
    device.byGateway = {127, 0, 0, 1};
    device.byDns = {127, 0, 0, 53};
    device.wPort = 8080;
    // Sets the type, encodes the packet and puts one length byte in front of it. The seeds place
    // these back to back.
    auto datagram = [](SearchPacket p, uint8_t type) {
        p.byType = type;
        const SearchDatagram d = EncodeSearchPacket(p);
        return Byte(static_cast<uint8_t>(d.size())) + std::string(d.begin(), d.end());
    };
    const std::string searchAnswer = datagram(MakeSearchRequest(device.byIP), 83);
    SearchPacket other = MakeSearchRequest({127, 0, 0, 3});
    // Differs from device.byMac in its first byte, so this answer is not from the request's
    // target.
    other.byMac = {0x02, 0, 0, 0, 0x44, 0x55};
    const std::string otherAnswer = datagram(other, 200);
    const std::string setAnswer = datagram(MakeSetAddressRequest(device, "admin", "admin"), 1);
    const std::string resetAnswer = datagram(MakeResetRequest(device, "admin", "secret"), 2);
    // Options: bit 0 of the first byte: the set-address request instead of the search.
    Seed("search_datagram", "search-answers", Byte(0) + searchAnswer + otherAnswer + Byte(3) + "abc");
    Seed("search_datagram", "set-address-answer", Byte(1) + otherAnswer + setAnswer);
    Seed("search_datagram", "reset-answer", Byte(1) + resetAnswer);
}

// ---- server log ----

// The log's replies as the device sends them, made by the record's own encoder
// (fuzz/server_log.cpp): MAX LOG LIST (u16 LE), the page room, then replies
// each with a u16 LE length, the count reply first.
void ServerLogSeeds()
{
    // Little-endian: 300 gives the bytes 0x2C and 0x01.
    const auto le16 = [](size_t v) { return Byte(static_cast<uint8_t>(v & 0xFF)) + Byte(static_cast<uint8_t>(v >> 8)); };
    const auto page = [](size_t first, size_t n) {
        std::string bytes;
        const uint32_t kinds[] = {0x1, 0x4, 0x10, 0x20, 0x100, 0x4000, 0x40000, 0x3};
        for (size_t i = first; i < first + n; ++i) {
            ServerLogRecord r;
            r.eventId = kinds[i % 8];
            // The type cycles through eight values, and the day through 1 to 28.
            r.date = {26, 4, static_cast<uint8_t>(1 + i % 28)};
            r.hour = static_cast<uint8_t>(i % 24);
            r.number = static_cast<uint8_t>(i % 7);
            r.result = static_cast<uint8_t>(i % 2);
            // Every third record (i = 0, 3, 6, …) gets a 16-character name. The others get
            // "admin".
            const std::string name = i % 3 ? "admin" : "sixteen-chars-xx";
            std::copy(name.begin(), name.end(), r.text.begin());
            uint8_t packed[kServerLogRecordSize];
            r.Pack(packed);
            bytes.append(reinterpret_cast<const char *>(packed), sizeof packed);
        }
        return bytes;
    };
    const auto script = [&](size_t max, size_t room, const std::string &count, std::vector<std::string> pages) {
        // The page room is a single byte, and each reply is written with its u16 length first,
        // matching the layout described above.
        std::string bytes = le16(max) + Byte(static_cast<uint8_t>(room)) + le16(count.size()) + count;
        for (const std::string &p : pages)
            bytes += le16(p.size()) + p;
        return bytes;
    };
    Seed("server_log", "empty", script(300, 32, "COUNT=0;", {}));
    Seed("server_log", "one", script(300, 32, "COUNT=1;", {page(0, 1)}));
    // The count is 100, but only 29 records follow.
    Seed("server_log", "first-page-29", script(300, 32, "COUNT=100;", {page(0, 29)}));
    Seed("server_log", "pages-100", script(300, 32, "COUNT=100;", {page(0, 32), page(32, 32), page(64, 32), page(96, 32)}));
    // MAX LOG LIST of 40 is below the count of 500, and another key comes before COUNT.
    Seed("server_log", "capped", script(40, 32, "X=1;COUNT=500;", {page(0, 32), page(32, 32)}));
    // The second page is cut to 1000 bytes.
    Seed("server_log", "cut-page", script(300, 32, "COUNT=64;", {page(0, 32), page(32, 32).substr(0, 1000)}));
    // COUNT has no closing ";".
    Seed("server_log", "no-count", script(300, 32, "COUNT=12", {page(0, 12)}));
}

// ---- key file ----

// Records of our own data/CtrlFile.ini: the whole file is too large a seed, so
// the seeds are its header with a few records each, and the end mark.
// The firmware files (fuzz/firmware_files.cpp): first byte 0, an image file;
// 1, three bytes of present part rows and the part files' bytes.
void FirmwareSeeds()
{
    auto record = [](uint32_t type, const std::string &data) {
        std::string word(4, '\0');
        // The data size shifted left by four, with the type in the low bits. The 16-byte kernel of
        // type 1 gives the word 0x101.
        PutLe32(reinterpret_cast<uint8_t *>(word.data()), static_cast<uint32_t>(data.size() << 4) | type);
        return word + data;
    };
    const std::string kernel(16, 'k');
    Seed("firmware_files", "image-kernel", Byte(0) + record(1, kernel));
    Seed("firmware_files", "image-boot-kernel-html",
         Byte(0) + record(0, std::string(901, 'b')) + record(1, kernel) + record(4, std::string(0, 'h')));
    // Only 12 of the record's 20 bytes are kept.
    Seed("firmware_files", "image-cut", Byte(0) + record(1, kernel).substr(0, 12));
    // The mask bytes set only bit 1, so all 900 bytes go to row 1's file.
    Seed("firmware_files", "parts-boot", Byte(1) + Byte(0x02) + Byte(0) + Byte(0) + std::string(900, 'p'));
    // The mask bytes set bits 0, 5 and 17. The target keeps the bits below kFirmwarePartRows, and
    // each row but the last takes half of the bytes still left.
    Seed("firmware_files", "parts-kernel-html-player",
         Byte(1) + Byte(0x21) + Byte(0) + Byte(0x02) + std::string(5000, 'q'));
}

bool CtrlFileSeeds()
{
    const std::string file = test::ReadFileBytes(VEXLO_SOURCE_DIR "/data/CtrlFile.ini");
    std::vector<size_t> starts;
    // Records the offset of every "[DEVICE NAME]" heading. Each record runs to the next heading,
    // and the last runs to [EOF].
    for (size_t at = file.find("[DEVICE NAME]"); at != std::string::npos; at = file.find("[DEVICE NAME]", at + 1))
        starts.push_back(at);
    if (starts.size() < 3)
        return false;
    const size_t eof = file.find("[EOF]");
    // Everything from [EOF] to the end, or nothing when there is no [EOF].
    const std::string end = eof == std::string::npos ? std::string() : file.substr(eof);
    auto records = [&](size_t first, size_t count) {
        const size_t from = starts[first];
        const size_t to = first + count < starts.size() ? starts[first + count] : eof;
        // A fresh "[DEVICE NUMBER]" header with the record count goes in front of the chosen
        // records.
        return "[DEVICE NUMBER]\n" + std::to_string(count) + "\n\n" + file.substr(from, to - from) + end;
    };
    Seed("ctrl_file", "camera-and-dvr", records(0, 2));
    // The eighth and ninth records of the file.
    Seed("ctrl_file", "dqr-and-ptz", records(7, 2));
    Seed("ctrl_file", "pelco", records(starts.size() - 1, 1));
    Seed("ctrl_file", "one-key", "X06XA5X%BX%1X03X00X%2\n[DEVICE NUMBER]\n1\n[DEVICE NAME]\nCAMERA\n[CH1]\n"
                                  "X06XA5X%BX%1X03X00X%2\n[PARAMETER]\n%0X10\n[EOF]\nEND\n");
    return true;
}

// The player link's records, one of each type and a stream of a download; the
// player's files: a recording and backup data of both header forms (the first
// byte is the target's piece size).
bool PlayerSeeds()
{
    Seed("player_link", "hello", BuildLinkRecord(LinkType::Hello, 4242));
    Seed("player_link", "lock", BuildLinkPath(LinkType::Lock, "/run/user/1000/vexlo-player-x/NETWORKBK_0a1b.lock"));
    Seed("player_link", "download",
         Cat({BuildLinkPath(LinkType::Path, "/home/user/CH01_0001.dvr"), BuildLinkRecord(LinkType::Start),
              BuildLinkRecord(LinkType::Ack, 64), BuildLinkRecord(LinkType::Data, 104448),
              BuildLinkRecord(LinkType::Done, 0), BuildLinkRecord(LinkType::Error, kLinkNetworkError)}));
    const test::TempDir folder;
    const std::string recording = test::ReadFileBytes(test::WriteRecording(folder.Path(), 2));
    if (recording.empty())
        return false;
    // The first byte gives media_scanner its piece size: 7, 13 and 63 for the three seeds.
    Seed("media_scanner", "recording", Byte(7) + recording);
    Seed("media_scanner", "backup-new", Byte(13) + test::BackupBytes(2, true));
    Seed("media_scanner", "backup-flag", Byte(63) + test::BackupBytes(2, false));
    return true;
}

// The Date page's reply, in the device's KEY=value; form, and the disc's last
// session: images the disc writer wrote onto an image-file drive (one session,
// two sessions, the player beside the file).
bool SetupAndDiscSeeds()
{
    Seed("dvr_date_reply", "date",
         "YEAR=2026;MONTH=12;DAY=15;HOUR=4;MINUTE=30;SECOND=59;FORMAT=1;DAYLIGHTSAVING=1;STARTWEEKINDEX=4;"
         "STARTDAYOFWEEK=0;STARTMONTH=2;STARTHOUR=2;STARTMINUTE=0;ENDWEEKINDEX=4;ENDDAYOFWEEK=0;ENDMONTH=9;"
         "ENDHOUR=3;ENDMINUTE=0;ADJUSTHOUR=1;ADJUSTMINUTE=0;");
    // Only four keys are present, so the other fields stay unread.
    Seed("dvr_date_reply", "date-partial", "YEAR=1999;MONTH=1;DAY=1;FORMAT=2;");

    const test::TempDir folder;
    const std::string image = folder / "disc.iso";
    const std::string source = folder / "CH01_0001.dvr";
    const std::string player = folder / "VideoPlayer";
    test::WriteFileBytes(source, test::BackupBytes(2, true));
    test::WriteFileBytes(player, std::string(3000, 'p'));
    const auto burn = [&](const std::string &name, bool appendPlayer) {
        CCdBurner burner;
        // Init returns 1 on success. The drive is the image file itself.
        if (burner.Init(source, nullptr, {image}, false) != 1)
            return false;
        burner.SetPlayerProgram(player, "VideoPlayer");
        burner.SetChoice(0, false, folder / name, appendPlayer);
        return burner.Burn() == 1 && burner.LastResult() == static_cast<int>(BurnResult::Ok);
    };
    if (!burn("CH01_0001.DVR", false))
        return false;
    // The image is read between the two burns, so first holds one session. The second burn adds a
    // session and the player to the same image.
    const std::string first = test::ReadFileBytes(image);
    if (!burn("CH02_0001.DVR", true))
        return false;
    // Byte 0 chooses "CH01_0001.DVR", the same name as the first session's file. Byte 2 chooses
    // "CH16_0099.dvr".
    Seed("disc_session", "one-session", Byte(0) + first);
    Seed("disc_session", "two-sessions", Byte(2) + test::ReadFileBytes(image));
    // No image at all, with byte 3 choosing "A.DVR". The disc_session target expects this blank
    // disc to pass its check.
    Seed("disc_session", "blank", Byte(3));
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_fuzz_corpus <folder> [target...]\n");
        return 2;
    }
    g_root = argv[1];
    // The remaining arguments name the targets to write. With none, every target is written.
    g_only.assign(argv + 2, argv + argc);
    LiveSeeds();
    AddressBookSeeds();
    DiscoverySeeds();
    SysCfgSectionSeeds();
    FirmwareSeeds();
    ServerLogSeeds();
    // The && chain stops at the first failure, so the seed functions after it are not run and the
    // exit status is 1. The count is printed either way.
    const bool ok =
        NetSeeds() && SettingsSeeds() && RecordingSeeds() && WaveSeeds() && CtrlFileSeeds() && PlayerSeeds() &&
        SetupAndDiscSeeds();
    std::printf("make_fuzz_corpus: %d inputs in %s\n", g_written, argv[1]);
    return ok ? 0 : 1;
}
