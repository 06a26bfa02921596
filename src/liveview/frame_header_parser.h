// The frame header in front of every live picture, in its two forms (the new
// form of NEWHR devices and the older flag form), and the alarm route that the
// header's event words drive.
//
// Decoding is pure: Decode reads only the bytes it is given and says Ok,
// Incomplete or Rejected. Apply then carries out what the header asks for, in
// the header's own field order (the R.E.T.R. field changes the alarm gate that
// later event words see), through IParserEffects. Both run on the receive thread.
#pragma once

#include "core/helpers.h"
#include "liveview/rtph.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace vexlo {

inline constexpr size_t kMaxNewHeaderLength = 46;
inline constexpr size_t kMaxFlagHeaderLength = 44;
inline constexpr uint8_t kHeaderExtensionMark = 50; // first byte of the new form's extension block

// New-form flag word F.
enum NewHeaderFlag : uint16_t {
    kNewMotion = 0x0002,
    kNewEvent128 = 0x0004,
    kNewEvent512 = 0x0008,
    kNewTime = 0x0020,
    kNewDateTime = 0x0040,
    kNewText = 0x0080,
    kNewOption = 0x0100,
    kNewExtension = 0x2000,
};

// Extension word E of the new form's extension block.
enum HeaderExtensionFlag : uint16_t {
    kExtImageSize = 0x0001,
    kExtRetr = 0x0002,
    kExtVideoLoss = 0x0004,
    kExtNetworkBackup = 0x0008,
    kExtCameraMode = 0x0010,
    kExtChannel16 = 0x0020,
};

// Flag-form presence word P.
enum FlagHeaderFlag : uint32_t {
    kFlagLength = 0x0001,
    kFlagText = 0x0002,
    kFlagRetr = 0x0004,
    kFlagImageSize = 0x0008,
    kFlagOption = 0x0010,
    kFlagTime = 0x0020,
    kFlagChannel = 0x0040,
    kFlagEvent128 = 0x0080,
    kFlagMotion = 0x0100,
    kFlagEvent512 = 0x0200,
    kFlagNetworkBackup = 0x0400,
    kFlagStreamMode = 0x0800,
    kFlagVideoLoss = 0x1000,
    kFlagDateTime = 0x2000,
};

// The status text a header can ask for.
inline constexpr const char *kNetworkBackupStatusText = "Network backup,stop video!!";

// What the parser reads of the device, the settings and the windows, and the
// effects it has on them. The real form forwards to the state object, the main
// window (posted messages), the channel strip (an asynchronous channel switch)
// and the alarm recorder; tests record the calls.
class IParserEffects {
public:
    virtual ~IParserEffects() = default;

    virtual ModelFamily Family() const = 0;
    virtual bool IsMultiChannelDevice() const = 0;
    virtual bool AlarmAutoSwitch() const = 0;      // "Alarm auto switch video"
    virtual bool AlarmTriggerRecord() const = 0;   // the alarm gate, as SetRetrState last left it
    virtual bool AlarmSoundPlaying() const = 0;
    virtual bool AlarmFileOpen() const = 0;        // the alarm recorder has its file open
    virtual bool HasPeripheralDvr() const = 0;     // an attached DVR of type 19, 22 or 23
    virtual CDeviceClock &DeviceClock() = 0;       // the state object's device time

    virtual void SetRetrState(uint8_t state) = 0;
    // Switches the live channel. Must not block the receive thread: the real form
    // hands it to a command worker.
    virtual void SelectChannel(int channel) = 0;
    virtual void SetStatusText(const std::string &text) = 0;
    virtual void PostAlarmAudio(int lParam) = 0; // WM_POSTALARMAUDIO (0, lParam): 0 start, 2 stop
    virtual void PostShowInfoArea() = 0;         // WM_SHOWINFOAREA (0, 0)
    virtual void PostCameraMode(uint8_t mode) = 0; // WM_CAMERAMODE (mode, 0)
    virtual void StartAlarmRecord() = 0;         // alarm recorder start with the record folder
    virtual void StopAlarmRecord() = 0;
};

enum class HeaderParse { Ok, Incomplete, Rejected };

// A decoded header: the record plus what the header asks the client to do.
struct DecodedFrameHeader {
    HeaderParse result = HeaderParse::Incomplete;
    bool bNewForm = false;
    uint32_t headerLength = 0;
    RTPH_Struct record; // dwFrameLength already net of the header for family C
    uint16_t wFlags = 0; // F (new form); P is in record.dwHeaderFlags
    uint16_t wExtension = 0; // E, when the extension block was taken
    bool bExtensionTaken = false;
    uint8_t byRetrState = 0; // valid when the header carries an R.E.T.R. field
    uint8_t byCameraMode = 0; // valid when E has kExtCameraMode
};

class CFrameHeaderParser {
public:
    CFrameHeaderParser() = default;
    explicit CFrameHeaderParser(IParserEffects *effects) : m_pEffects(effects) {}
    CFrameHeaderParser(const CFrameHeaderParser &) = delete;
    CFrameHeaderParser &operator=(const CFrameHeaderParser &) = delete;

    // The effects target; null (the start) means a target that does nothing and
    // reports every device test false. Set before the stream starts.
    void SetEffects(IParserEffects *effects);

    // Decodes the header at `data` (`size` bytes readable) without any effect.
    // Incomplete: the header goes on past `size`. Rejected: a new-form version
    // other than 1, or a family-C length shorter than the header itself.
    DecodedFrameHeader Decode(const uint8_t *data, size_t size) const;

    // Carries out a decoded header: the record becomes the last parsed one,
    // `headerLength` and `record` receive its length and a copy, and the alarm
    // route runs. For a Rejected header only the last record is cleared;
    // `headerLength` and `record` are left as they are. Incomplete does nothing.
    void Apply(const DecodedFrameHeader &header, uint32_t &headerLength, RTPH_Struct &record);

    // Decode followed by Apply.
    HeaderParse Parse(const uint8_t *data, size_t size, uint32_t &headerLength, RTPH_Struct &record);

    // Clears the last event word; true when it was not zero (the setup sheet's
    // alarm page).
    bool ResetAlarmState();

    // The record of the last parsed header (any thread).
    RTPH_Struct LastRecord() const;

    // 1 = the device sends the new form. Set by the login and each re-login.
    std::atomic<uint32_t> m_bNewHeader{0};
    // The last event word seen; cleared by ResetAlarmState and the alarm
    // recorder, read by the frame drawer.
    std::atomic<uint16_t> m_wAlarmData{0};
    // The kind of the last event word seen (128, 256 or 512), 0 when none.
    // Receive thread only.
    uint32_t m_dwAlarmCause = 0;

private:
    struct RouteDecisions {
        bool bSound = false;
        bool bStop = false;
        bool bAlarmRecord = false;
    };
    void EventWord(bool present, uint16_t word, uint32_t kind, RouteDecisions &d);
    void DateTime(const DeviceTime &t);
    void ApplyNewForm(const DecodedFrameHeader &h, RouteDecisions &d);
    void ApplyFlagForm(const DecodedFrameHeader &h, RouteDecisions &d);
    IParserEffects &Effects() const;

    IParserEffects *m_pEffects = nullptr;
    mutable std::mutex m_recordMutex;
    RTPH_Struct m_RTPH_Struct;
};

// 1 when the picture begins FF D8 FF DB (start of image, then a quantisation
// table); `bytes` must hold at least 4 bytes.
bool IsJpegStart(const uint8_t *bytes);

} // namespace vexlo
