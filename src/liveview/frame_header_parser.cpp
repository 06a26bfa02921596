/*
 * Decodes frame headers of both forms and carries out what they ask for. Decode picks the form
 * from m_bNewHeader and reads fields through FieldReader, where a read past the buffer marks the
 * header Incomplete instead of reading out of range; decoding has no effects. Apply then feeds the
 * event words through EventWord, which gathers sound, stop and record decisions, stores the record
 * under m_recordMutex for LastRecord, and finally acts on those decisions through IParserEffects.
 * Until SetEffects installs a target, NullParserEffects makes every effect a no-op.
 */
#include "liveview/frame_header_parser.h"

#include "platform/bytes.h"

#include <bit>
#include <cstring>

namespace vexlo {
namespace {

// The target used until the owner installs one: no device, no windows.
class NullParserEffects final : public IParserEffects {
public:
    // Family None, so none of the family-gated routes in Apply, EventWord or DateTime act.
    ModelFamily Family() const override { return ModelFamily::None; }
    bool IsMultiChannelDevice() const override { return false; }
    bool AlarmAutoSwitch() const override { return false; }
    bool AlarmTriggerRecord() const override { return false; }
    bool AlarmSoundPlaying() const override { return false; }
    bool AlarmFileOpen() const override { return false; }
    bool HasPeripheralDvr() const override { return false; }
    CDeviceClock &DeviceClock() override { return m_clock; }
    void SetRetrState(uint8_t) override {}
    void SelectChannel(int) override {}
    void SetStatusText(const std::string &) override {}
    void PostAlarmAudio(int) override {}
    void PostShowInfoArea() override {}
    void PostCameraMode(uint8_t) override {}
    void StartAlarmRecord() override {}
    void StopAlarmRecord() override {}

private:
    CDeviceClock m_clock;
};

// Reads fields one after another; any field past the end makes the header
// Incomplete.
class FieldReader {
public:
    FieldReader(const uint8_t *data, size_t size, size_t pos) : m_data(data), m_size(size), m_pos(pos) {}

    bool Has(size_t n) const { return m_pos + n <= m_size; }
    bool Short() const { return m_bShort; }
    size_t Pos() const { return m_pos; }
    const uint8_t *Peek() const { return m_data + m_pos; }

    // Once short, every later read returns 0 without moving, so callers check Short once after all
    // fields instead of after each.
    uint8_t U8() { return Take(1) ? m_data[m_pos - 1] : 0; }
    uint16_t U16() { return Take(2) ? GetLe16(m_data + m_pos - 2) : 0; }
    uint32_t U32() { return Take(4) ? GetLe32(m_data + m_pos - 4) : 0; }
    void Bytes(void *out, size_t n)
    {
        if (Take(n))
            std::memcpy(out, m_data + m_pos - n, n);
    }

private:
    bool Take(size_t n)
    {
        // The short state is sticky: a later smaller field that would fit is still refused.
        if (m_bShort || !Has(n)) {
            m_bShort = true;
            return false;
        }
        m_pos += n;
        return true;
    }

    const uint8_t *m_data;
    size_t m_size;
    size_t m_pos;
    bool m_bShort = false;
};

DecodedFrameHeader DecodeNewForm(const uint8_t *data, size_t size, bool familyC)
{
    DecodedFrameHeader h;
    h.bNewForm = true;
    // Fewer than 2 bytes leaves the default Incomplete, so the caller waits for more bytes.
    if (size < 2)
        return h;
    // A wrong version is Rejected at once, before the rest has arrived.
    if (GetLe16(data) != 1) {
        h.result = HeaderParse::Rejected;
        return h;
    }
    // The fixed part is 8 bytes: version, length, channel byte, stream-mode byte and flag word F.
    if (size < 8)
        return h;
    RTPH_Struct &r = h.record;
    const uint16_t length = GetLe16(data + 2);
    r.byChannel = data[4] & 0x0F;
    r.byStreamMode = data[5] >> 4;
    h.wFlags = GetLe16(data + 6);
    const uint16_t f = h.wFlags;

    FieldReader in(data, size, 8);
    if (f & kNewMotion)
        r.wMotionDetect = in.U16();
    if (f & kNewEvent128)
        r.wEventWord128 = in.U16();
    if (f & kNewEvent512)
        r.wEventWord512 = in.U16();
    if (f & kNewTime) {
        const uint32_t v = in.U32();
        // Below 0x33333333, v * 5 stays within 32 bits (1000 gives 5000); any larger value gives
        // time stamp 0.
        r.dwTimeStamp = v < 0x33333333u ? v * 5 : 0;
    }
    if (f & kNewDateTime)
        r.stTime = UnpackDeviceTime(in.U32());
    if (f & kNewText)
        in.Bytes(r.szText, sizeof r.szText);
    if (f & kNewOption)
        r.byOption = in.U8();
    if (f & kNewExtension) {
        // Taken only when it begins with its mark; otherwise nothing is consumed.
        if (!in.Has(1))
            return h;
        // Without the mark nothing is consumed, the header ends here and bExtensionTaken stays
        // false, so ApplyNewForm skips the extension's actions.
        if (*in.Peek() == kHeaderExtensionMark) {
            in.U16(); // the mark and one unused byte
            h.wExtension = in.U16();
            // Taken when the mark, the unused byte and E all fit; a data byte missing after that
            // still makes the header Incomplete below.
            h.bExtensionTaken = !in.Short();
            const uint16_t e = h.wExtension;
            if (e & kExtImageSize)
                r.byImageSize = in.U8();
            if (e & kExtRetr)
                h.byRetrState = in.U8();
            if (e & kExtCameraMode)
                h.byCameraMode = in.U8();
            if (e & kExtVideoLoss)
                r.bVideoLoss = 1;
            // 16 does not fit the 4-bit stream-mode nibble, so the extension supplies it.
            if (e & kExtChannel16)
                r.byStreamMode = 16;
        }
    }
    if (in.Short())
        return h;

    // The header length is the bytes consumed: 8 fixed plus 2 for a motion word plus 4 for a time
    // value gives 14.
    h.headerLength = static_cast<uint32_t>(in.Pos());
    r.dwHeaderLength = h.headerLength;
    r.dwFrameLength = length;
    // Example: length 1014 with a 14-byte header gives frame length 1000; length 10 is Rejected
    // and the record cleared, so no half-filled record reaches Apply.
    if (familyC) {
        // The device counts its header inside the length. A length shorter than
        // the header cannot be a frame.
        if (length < h.headerLength) {
            h.result = HeaderParse::Rejected;
            h.record = {};
            return h;
        }
        r.dwFrameLength = length - h.headerLength;
    }
    h.result = HeaderParse::Ok;
    return h;
}

DecodedFrameHeader DecodeFlagForm(const uint8_t *data, size_t size)
{
    DecodedFrameHeader h;
    h.bNewForm = false;
    // The presence word P alone takes 4 bytes.
    if (size < 4)
        return h;
    RTPH_Struct &r = h.record;
    const uint32_t p = GetLe32(data);
    r.dwHeaderFlags = p;

    FieldReader in(data, size, 4);
    if (p & kFlagLength)
        r.dwFrameLength = in.U32();
    if (p & kFlagText)
        in.Bytes(r.szText, sizeof r.szText);
    if (p & kFlagRetr) {
        h.byRetrState = in.U8();
        in.U8(); // not used
    }
    if (p & kFlagImageSize)
        r.byImageSize = in.U8();
    if (p & kFlagOption)
        r.byOption = in.U8();
    if (p & kFlagTime)
        r.dwTimeStamp = in.U32() * 5u; // modulo 2^32, no bound in this form
    if (p & kFlagChannel)
        r.byChannel = in.U8();
    if (p & kFlagEvent128)
        r.wEventWord128 = in.U16();
    if (p & kFlagMotion)
        r.wMotionDetect = in.U16();
    if (p & kFlagEvent512)
        r.wEventWord512 = in.U16();
    if (p & kFlagStreamMode)
        r.byStreamMode = in.U8();
    if (p & kFlagVideoLoss)
        r.bVideoLoss = 1;
    if (p & kFlagDateTime)
        r.stTime = UnpackDeviceTime(in.U32());
    if (in.Short())
        return h;

    h.headerLength = static_cast<uint32_t>(in.Pos());
    r.dwHeaderLength = h.headerLength;
    h.result = HeaderParse::Ok;
    return h;
}

} // namespace

bool IsJpegStart(const uint8_t *b)
{
    return b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF && b[3] == 0xDB;
}

void CFrameHeaderParser::SetEffects(IParserEffects *effects)
{
    m_pEffects = effects;
}

IParserEffects &CFrameHeaderParser::Effects() const
{
    // One shared do-nothing target, built on first use.
    static NullParserEffects s_none;
    return m_pEffects ? *m_pEffects : s_none;
}

DecodedFrameHeader CFrameHeaderParser::Decode(const uint8_t *data, size_t size) const
{
    // The form flag and the family are read afresh for each header, so a re-login that changes
    // them takes effect on the next header.
    if (m_bNewHeader.load(std::memory_order_relaxed))
        return DecodeNewForm(data, size, Effects().Family() == ModelFamily::C);
    return DecodeFlagForm(data, size);
}

HeaderParse CFrameHeaderParser::Parse(const uint8_t *data, size_t size, uint32_t &headerLength, RTPH_Struct &record)
{
    const DecodedFrameHeader h = Decode(data, size);
    Apply(h, headerLength, record);
    return h.result;
}

// One event word, in wire order. Present: it becomes the last event word and,
// under an open gate, asks for the sound (whatever its value) and, when it is
// not zero, for the alarm recording; a motion word may switch the channel.
// Absent while it was the last kind seen: the sound is to stop.
void CFrameHeaderParser::EventWord(bool present, uint16_t word, uint32_t kind, RouteDecisions &d)
{
    IParserEffects &fx = Effects();
    if (!present) {
        // Only the absence of the kind that raised the last alarm stops the sound: after a motion
        // alarm, a header without a motion word sets bStop, while one without a 128 word does not.
        if (m_dwAlarmCause == kind) {
            m_dwAlarmCause = 0;
            d.bStop = true;
        }
        return;
    }
    m_wAlarmData.store(word, std::memory_order_relaxed);
    m_dwAlarmCause = kind;
    const bool gate = fx.AlarmTriggerRecord();
    if (!fx.AlarmSoundPlaying() && gate)
        d.bSound = true;
    if (word != 0 && gate)
        d.bAlarmRecord = true;
    // The lowest set bit picks the channel: word 0x0004 has countr_zero 2, so channel 3 is
    // selected.
    if (kind == 256 && fx.Family() == ModelFamily::A && fx.IsMultiChannelDevice() && fx.AlarmAutoSwitch()) {
        const uint16_t w = m_wAlarmData.load(std::memory_order_relaxed);
        if (w != 0)
            fx.SelectChannel(std::countr_zero(w) + 1);
    }
}

void CFrameHeaderParser::DateTime(const DeviceTime &t)
{
    IParserEffects &fx = Effects();
    const ModelFamily family = fx.Family();
    // Only a changed clock triggers a repaint of the info area, and only for families B and C.
    if (fx.DeviceClock().SetIfChanged(t) && (family == ModelFamily::B || family == ModelFamily::C))
        fx.PostShowInfoArea();
}

void CFrameHeaderParser::ApplyNewForm(const DecodedFrameHeader &h, RouteDecisions &d)
{
    IParserEffects &fx = Effects();
    const RTPH_Struct &r = h.record;
    // Motion, then 128, then 512 in this form; each present word overwrites m_wAlarmData and
    // m_dwAlarmCause, so the last present word is the one kept.
    EventWord(h.wFlags & kNewMotion, r.wMotionDetect, 256, d);
    EventWord(h.wFlags & kNewEvent128, r.wEventWord128, 128, d);
    EventWord(h.wFlags & kNewEvent512, r.wEventWord512, 512, d);
    if (h.wFlags & kNewDateTime)
        DateTime(r.stTime);
    if (!h.bExtensionTaken)
        return;
    // The extension's actions in their order: image size and video loss and
    // channel 16 are record fields; R.E.T.R., the status text and the camera
    // mode act here.
    if (h.wExtension & kExtRetr)
        fx.SetRetrState(h.byRetrState);
    if (h.wExtension & kExtNetworkBackup)
        fx.SetStatusText(kNetworkBackupStatusText);
    if ((h.wExtension & kExtCameraMode) && fx.Family() == ModelFamily::C)
        fx.PostCameraMode(h.byCameraMode);
}

void CFrameHeaderParser::ApplyFlagForm(const DecodedFrameHeader &h, RouteDecisions &d)
{
    IParserEffects &fx = Effects();
    const RTPH_Struct &r = h.record;
    const uint32_t p = r.dwHeaderFlags;
    // R.E.T.R. comes before the event words here, so they see the new gate.
    if (p & kFlagRetr)
        fx.SetRetrState(h.byRetrState);
    EventWord(p & kFlagEvent128, r.wEventWord128, 128, d);
    EventWord(p & kFlagMotion, r.wMotionDetect, 256, d);
    EventWord(p & kFlagEvent512, r.wEventWord512, 512, d);
    if (p & kFlagNetworkBackup)
        fx.SetStatusText(kNetworkBackupStatusText);
    if (p & kFlagDateTime)
        DateTime(r.stTime);
}

void CFrameHeaderParser::Apply(const DecodedFrameHeader &h, uint32_t &headerLength, RTPH_Struct &record)
{
    // Incomplete also leaves the caller's outputs untouched, so the caller can call again with
    // more bytes.
    if (h.result == HeaderParse::Incomplete)
        return;
    if (h.result == HeaderParse::Rejected) {
        std::lock_guard lock(m_recordMutex);
        // Only the record is cleared; the alarm cause and the last event word stay as they were.
        m_RTPH_Struct = {};
        return;
    }

    RouteDecisions d;
    if (h.bNewForm)
        ApplyNewForm(h, d);
    else
        ApplyFlagForm(h, d);

    {
        std::lock_guard lock(m_recordMutex);
        m_RTPH_Struct = h.record;
    }
    headerLength = h.headerLength;
    record = h.record;

    // The alarm route acts for devices with a peripheral DVR and for families B and D.
    IParserEffects &fx = Effects();
    const ModelFamily family = fx.Family();
    // Other families still update the record and the alarm word state but never start sound or
    // recording.
    if (!(fx.HasPeripheralDvr() || family == ModelFamily::B || family == ModelFamily::D))
        return;
    // A start is posted only while no sound plays; a stop is considered only when no start was
    // posted.
    if (!fx.AlarmSoundPlaying() && d.bSound)
        fx.PostAlarmAudio(0);
    else if (d.bStop)
        fx.PostAlarmAudio(2);
    // Recording follows every header: a header with no non-zero event word under an open gate
    // stops an alarm file that is open.
    const bool fileOpen = fx.AlarmFileOpen();
    if (d.bAlarmRecord && !fileOpen)
        fx.StartAlarmRecord();
    else if (!d.bAlarmRecord && fileOpen)
        fx.StopAlarmRecord();
}

bool CFrameHeaderParser::ResetAlarmState()
{
    // Reads and clears in one atomic step, so a word stored concurrently by the receive thread is
    // either reported here or kept.
    return m_wAlarmData.exchange(0, std::memory_order_relaxed) != 0;
}

RTPH_Struct CFrameHeaderParser::LastRecord() const
{
    // The copy is made under the lock, so a reader on another thread never sees a record while
    // Apply is replacing it.
    std::lock_guard lock(m_recordMutex);
    return m_RTPH_Struct;
}

} // namespace vexlo
