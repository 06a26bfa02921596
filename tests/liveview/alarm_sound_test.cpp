/*
 * Tests the alarm sound path from file bytes to a sound device. ParseWave locates the format and
 * data chunks of a RIFF/WAVE image, and LoopFill copies the sound into fixed-size buffers,
 * wrapping to its start. CAlarmSound::Load reads a file, falling back to the program folder's
 * alarm.wav when the path is missing, and holds the resulting AlarmSoundData. PlayAudioWavThread
 * opens a sink with that format and writes the sound looped until its stop token fires.
 * CAlarmAudio runs this on a NamedThread shared with a mutex, and tracks whether a sound is
 * requested and playing between Start, Silence and Stop.
 */
#include "liveview/alarm_audio.h"
#include "liveview/alarm_sound.h"
#include "liveview/alsa_sink.h"
#include "support/recording_audio_sink.h"
#include "support/temp_dir.h"
#include "support/time_scale.h"

#include "platform/sync.h"
#include "platform/thread.h"

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

using namespace vexlo;
using namespace vexlo::test;

namespace {

// Reinterprets the string's characters as bytes without copying, so the span is valid only while
// the string lives; callers keep the string (for example soundText) alive beside the span.
std::span<const uint8_t> Bytes(const std::string &s)
{
    return {reinterpret_cast<const uint8_t *>(s.data()), s.size()};
}

// One parse case: the file image, whether ParseWave must succeed, and, only when it must, the
// expected offset and size of the sound bytes.
struct ParseCase {
    const char *name;
    std::string file;
    bool ok;
    size_t dataOffset = 0;
    size_t dataSize = 0;
};

TEST(ParseWave, ChunksFormatsAndSizes)
{
    const std::string fmt8 = FormatBody(1, 1, 8000, 8);
    const std::string fmt16 = FormatBody(1, 1, 8000, 16);
    const std::string sound = SoundBytes(100);
    // Offsets follow from the chunk layout: a 12-byte RIFF header, 8 bytes per chunk header, and a
    // 16-byte format body give 12 + 24 + 8 = 44. A LIST of 8 bytes adds 16 (60). A 3-byte junk
    // chunk is padded to 4 and adds 12 (56). An 18-byte format body gives 46, and a 2-byte LIST
    // placed first adds 10 (54).
    const ParseCase cases[] = {
        {"plain 8-bit mono", PcmWav(sound), true, 44, 100},
        {"16-bit stereo", RiffFile({{"fmt ", FormatBody(1, 2, 22050, 16)}, {"data", sound}}), true, 44, 100},
        {"LIST chunk before data", RiffFile({{"fmt ", fmt8}, {"LIST", "INFOabcd"}, {"data", sound}}), true, 60, 100},
        {"odd-sized chunk is padded", RiffFile({{"fmt ", fmt8}, {"junk", "abc"}, {"data", sound}}), true, 56, 100},
        {"18-byte format chunk", RiffFile({{"fmt ", FormatBody(1, 1, 8000, 8, std::nullopt, 2)}, {"data", sound}}),
         true, 46, 100},
        {"format chunk not first", RiffFile({{"LIST", "xy"}, {"fmt ", fmt8}, {"data", sound}}), true, 54, 100},
        {"data id in upper case", RiffFile({{"fmt ", fmt8}, {"DATA", sound}}), true, 44, 100},
        {"data size beyond the file is cut", RiffFile({{"fmt ", fmt8}, {"data", sound, 1000000}}), true, 44, 100},
        {"odd byte of 16-bit data dropped", RiffFile({{"fmt ", fmt16}, {"data", SoundBytes(101)}}), true, 44, 100},
        {"data size 0", RiffFile({{"fmt ", fmt8}, {"data", ""}}), false},
        {"one byte of 16-bit data", RiffFile({{"fmt ", fmt16}, {"data", "x"}}), false},
        {"no data chunk", RiffFile({{"fmt ", fmt8}, {"LIST", "abcd"}}), false},
        {"data before format", RiffFile({{"data", sound}, {"fmt ", fmt8}}), false},
        {"no format chunk", RiffFile({{"LIST", "abcd"}, {"data", sound}}), false},
        {"format chunk of 14 bytes", RiffFile({{"fmt ", fmt8.substr(0, 14)}, {"data", sound}}), false},
        {"not PCM (IEEE float)", RiffFile({{"fmt ", FormatBody(3, 1, 8000, 16)}, {"data", sound}}), false},
        {"not PCM (MP3)", RiffFile({{"fmt ", FormatBody(0x55, 1, 8000, 8)}, {"data", sound}}), false},
        {"no channels", RiffFile({{"fmt ", FormatBody(1, 0, 8000, 8)}, {"data", sound}}), false},
        {"3 channels", RiffFile({{"fmt ", FormatBody(1, 3, 8000, 8)}, {"data", sound}}), false},
        {"24 bits", RiffFile({{"fmt ", FormatBody(1, 1, 8000, 24)}, {"data", sound}}), false},
        {"block alignment 0", RiffFile({{"fmt ", FormatBody(1, 1, 8000, 16, 0)}, {"data", sound}}), false},
        {"sample rate 0", RiffFile({{"fmt ", FormatBody(1, 1, 0, 8)}, {"data", sound}}), false},
        {"chunk size past the end", RiffFile({{"fmt ", fmt8}, {"LIST", "ab", 0xFFFFFFFFu}, {"data", sound}}), false},
        {"shorter than the RIFF header", "RIFF", false},
        {"empty", "", false},
    };
    for (const ParseCase &c : cases) {
        // Names the failing case in gtest's output, since every case runs in one test.
        SCOPED_TRACE(c.name);
        const WaveParseResult r = ParseWave(Bytes(c.file));
        // ASSERT ends the test at the first case whose outcome is wrong, and prints the parser's
        // own message.
        ASSERT_EQ(r.result == WaveParse::Ok, c.ok) << r.error;
        if (c.ok) {
            EXPECT_EQ(r.dataOffset, c.dataOffset);
            EXPECT_EQ(r.dataSize, c.dataSize);
        } else {
            // A refused file must always carry a reason for the user.
            EXPECT_STRNE(r.error, "");
        }
    }
}

TEST(ParseWave, FormatFieldsAreTaken)
{
    const WaveParseResult r = ParseWave(Bytes(RiffFile({{"fmt ", FormatBody(1, 2, 44100, 16)}, {"data", "abcd"}})));
    ASSERT_EQ(r.result, WaveParse::Ok);
    // The expected byte rate is 44100 × 2 channels × 2 bytes = 176400, and the block alignment is
    // 2 × 2 = 4.
    EXPECT_EQ(r.format, (WaveFormat{1, 2, 44100, 176400, 4, 16}));
}

TEST(ParseWave, FileCutAtEveryByte)
{
    // A file cut anywhere is refused unless at least one byte of sound is left,
    // and the sound never reaches past the cut.
    const std::string file = RiffFile({{"fmt ", FormatBody(1, 1, 8000, 8)}, {"LIST", "abc"}, {"data", SoundBytes(40)}});
    // The data chunk is last, so its 40 bytes end the file. The header (12), format chunk (24),
    // padded LIST (12) and data header (8) put the offset at 56, in a 96-byte file.
    const size_t dataOffset = file.size() - 40;
    for (size_t length = 0; length <= file.size(); ++length) {
        SCOPED_TRACE(length);
        const WaveParseResult r = ParseWave(Bytes(file).first(length));
        // Success exactly when at least one sound byte survives: a cut at 56 is refused, a cut at
        // 57 gives one byte.
        ASSERT_EQ(r.result == WaveParse::Ok, length > dataOffset);
        if (r.result == WaveParse::Ok) {
            EXPECT_EQ(r.dataOffset, dataOffset);
            // The data size is clamped to the bytes actually present after the cut, not to the
            // size the chunk declares.
            EXPECT_EQ(r.dataSize, length - dataOffset);
        }
    }
}

TEST(LoopFill, ShortSoundRepeatsSeamlessly)
{
    // 5,000 bytes of sound: buffer 0 is the whole sound and its first 3,000
    // bytes again; buffer 1 goes on at byte 3,000.
    const std::string soundText = SoundBytes(5000);
    const std::span<const uint8_t> sound = Bytes(soundText);
    std::vector<uint8_t> buffer(kAlarmBufferBytes);
    // The position carries over between calls and marks where the next fill resumes in the sound.
    uint32_t position = 0;

    LoopFill(sound, position, buffer);
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + 5000, sound.begin()));
    EXPECT_TRUE(std::equal(buffer.begin() + 5000, buffer.end(), sound.begin()));
    EXPECT_EQ(position, 3000u);

    // Second fill: 2,000 bytes finish the sound, a whole 5,000 follow, and 1,000 more leave the
    // position at 1,000.
    LoopFill(sound, position, buffer);
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + 2000, sound.begin() + 3000));
    EXPECT_TRUE(std::equal(buffer.begin() + 2000, buffer.begin() + 7000, sound.begin()));
    EXPECT_TRUE(std::equal(buffer.begin() + 7000, buffer.end(), sound.begin()));
    EXPECT_EQ(position, 1000u);
}

TEST(LoopFill, LongSoundAndEndOfSound)
{
    const std::string soundText = SoundBytes(20000);
    const std::span<const uint8_t> sound = Bytes(soundText);
    std::vector<uint8_t> buffer(kAlarmBufferBytes);
    // Starting 4,000 bytes before the end of a 20,000-byte sound: the tail fills the first 4,000
    // bytes, the rest wraps to the start, and the position ends at 4,000.
    uint32_t position = 16000;
    LoopFill(sound, position, buffer);
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + 4000, sound.begin() + 16000));
    EXPECT_TRUE(std::equal(buffer.begin() + 4000, buffer.end(), sound.begin()));
    EXPECT_EQ(position, 4000u);
}

class AlarmSoundLoad : public ::testing::Test {
protected:
    // The program folder's alarm.wav is looked for in a folder of the test's own.
    TempDir m_programFolder;
    // Members are built in declaration order, so m_programFolder exists before m_env reads its
    // path.
    TempDir m_files;
    // Points the program folder at the test's own folder, with the trailing slash, so fallback
    // loads are isolated from the real installation.
    ScopedEnv m_env{"VEXLO_PROGRAM_FOLDER", m_programFolder.Path() + "/"};
};

TEST_F(AlarmSoundLoad, ReadOnlyFileLoadsAndIsOpenedForReadingOnly)
{
    const std::string path = m_files / "siren.wav";
    WriteFileBytes(path, PcmWav(SoundBytes(300)));
    // Mode 0444 makes the file read-only, as installed sounds are.
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    // The kind of close tells how the file was opened, also for a user whom the
    // permissions do not stop.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // Only close events are watched; IN_CLOSE_WRITE would mean the file had been opened with write
    // access.
    ASSERT_GE(::inotify_add_watch(watch, path.c_str(), IN_CLOSE_WRITE | IN_CLOSE_NOWRITE), 0);

    CAlarmSound sound;
    // Load returns 1 on success; on failure Error() explains why.
    ASSERT_EQ(sound.Load(path), 1) << sound.Error();
    EXPECT_EQ(sound.WavPath(), path);
    ASSERT_TRUE(sound.Sound());
    EXPECT_EQ(std::string(sound.Sound()->samples.begin(), sound.Sound()->samples.end()), SoundBytes(300));

    // The buffer is aligned so its bytes can be read as inotify_event records. Load has already
    // returned, so its close events are queued before this nonblocking read.
    alignas(inotify_event) char events[4096];
    const ssize_t n = ::read(watch, events, sizeof events);
    ::close(watch);
    ASSERT_GT(n, 0);
    bool closedAfterReading = false;
    for (ssize_t at = 0; at < n;) {
        const auto *e = reinterpret_cast<const inotify_event *>(events + at);
        EXPECT_FALSE(e->mask & IN_CLOSE_WRITE) << "the sound file was opened for writing";
        closedAfterReading |= (e->mask & IN_CLOSE_NOWRITE) != 0;
        // Each record is the fixed header followed by e->len bytes of name; both must be skipped
        // to reach the next one.
        at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
    }
    EXPECT_TRUE(closedAfterReading);
}

TEST_F(AlarmSoundLoad, MissingFileFallsBackToTheProgramFolder)
{
    WriteFileBytes(m_programFolder / "alarm.wav", PcmWav(SoundBytes(10)));
    CAlarmSound sound;
    // The named file does not exist, so the 10-byte alarm.wav from the program folder is loaded
    // instead.
    ASSERT_EQ(sound.Load(m_files / "gone.wav"), 1) << sound.Error();
    EXPECT_EQ(sound.Sound()->samples.size(), 10u);
}

TEST_F(AlarmSoundLoad, FailuresLeaveNoSound)
{
    // One object is reused across all three failures, so each failure must also drop whatever the
    // previous Load left.
    CAlarmSound sound;
    {
        SCOPED_TRACE("no file at the path nor in the program folder");
        EXPECT_EQ(sound.Load(m_files / "gone.wav"), 0);
        EXPECT_FALSE(sound.Sound());
        EXPECT_NE(sound.Error(), "");
    }
    {
        SCOPED_TRACE("a file that opens but is not PCM: no fallback");
        WriteFileBytes(m_programFolder / "alarm.wav", PcmWav(SoundBytes(10)));
        // A successful load first shows that the failed load below clears an existing sound. An
        // existing but unusable file does not fall back to the program folder.
        ASSERT_EQ(sound.Load(m_programFolder / "alarm.wav"), 1);
        const std::string path = m_files / "float.wav";
        WriteFileBytes(path, RiffFile({{"fmt ", FormatBody(3, 1, 8000, 32)}, {"data", SoundBytes(64)}}));
        EXPECT_EQ(sound.Load(path), 0);
        EXPECT_FALSE(sound.Sound());
        EXPECT_NE(sound.Error().find("not PCM"), std::string::npos) << sound.Error();
    }
    {
        SCOPED_TRACE("a corrupt file");
        const std::string path = m_files / "corrupt.wav";
        // The length is passed explicitly because the literal contains zero bytes that would
        // otherwise end the string.
        WriteFileBytes(path, std::string("RIFF\x10\0\0\0WAVEfmt \xff\xff", 18));
        EXPECT_EQ(sound.Load(path), 0);
        EXPECT_FALSE(sound.Sound());
    }
}

AlarmSoundData Sound8Bit(size_t bytes)
{
    AlarmSoundData sound;
    // Mono, 8-bit, 8000 Hz, so one byte is one sample: a byte rate of 8000 and a block alignment
    // of 1.
    sound.format = {1, 1, 8000, 8000, 1, 8};
    const std::string s = SoundBytes(bytes);
    sound.samples.assign(s.begin(), s.end());
    return sound;
}

TEST(PlayAudioWavThread, PlaysTheSoundLoopedUntilStopped)
{
    const AlarmSoundData sound = Sound8Bit(5000);
    auto record = std::make_shared<AudioRecord>();
    // Once the recording sink has taken this many bytes it accepts no more, so the player ends up
    // blocked in a write.
    record->capacity = 5 * kAlarmBufferBytes + 1234; // the device takes this much, then stays full
    RecordingAudioSink sink(record);
    // 99 is neither 0 nor -1, so an unchanged value shows the thread never returned.
    int result = 99;
    std::jthread player([&](std::stop_token stop) { result = PlayAudioWavThread(stop, sound, sink); });
    ASSERT_TRUE(record->WaitForBytes(record->capacity));
    {
        std::unique_lock lock(record->mutex);
        // Stopping only once the sink reports a held writer makes the stop end a write that is
        // blocked, rather than one between buffers.
        ASSERT_TRUE(record->changed.wait_for(
            lock, std::chrono::milliseconds(kUntestedWaitMs), [&] { return record->heldWriters == 1; }));
    }
    player.request_stop();
    player.join();

    EXPECT_EQ(result, 0);
    ASSERT_EQ(record->opened.size(), 1u);
    EXPECT_EQ(record->opened[0], sound.format);
    EXPECT_EQ(record->closes, 1);
    for (size_t size : record->writeSizes)
        EXPECT_EQ(size, kAlarmBufferBytes);
    const std::vector<uint8_t> written = record->Bytes();
    for (size_t i = 0; i < written.size(); ++i)
        ASSERT_EQ(written[i], sound.samples[i % 5000]) << "at byte " << i;
}

TEST(PlayAudioWavThread, OutputFailures)
{
    const AlarmSoundData sound = Sound8Bit(100);
    {
        SCOPED_TRACE("no device");
        auto record = std::make_shared<AudioRecord>();
        record->openFails = true;
        RecordingAudioSink sink(record);
        // A default stop_token can never be signalled, so the call can return only through the
        // failure path.
        EXPECT_EQ(PlayAudioWavThread({}, sound, sink), -1);
        EXPECT_TRUE(record->writeSizes.empty());
    }
    {
        SCOPED_TRACE("the device fails while playing");
        auto record = std::make_shared<AudioRecord>();
        record->writeFails = true;
        RecordingAudioSink sink(record);
        // A write failure still closes the opened device exactly once before returning -1.
        EXPECT_EQ(PlayAudioWavThread({}, sound, sink), -1);
        EXPECT_EQ(record->closes, 1);
    }
}

TEST(AlsaAudioSink, NoSuchDeviceTakesTheFailedOpenPath)
{
    const AlarmSoundData sound = Sound8Bit(100);
    // Card 97 is expected not to exist, so the ALSA open fails.
    auto sink = MakeAlsaAudioSink("hw:97,0");
    EXPECT_EQ(PlayAudioWavThread({}, sound, *sink), -1);
}

TEST(AlsaAudioSink, NullDevicePlaysAndStops)
{
    // ALSA's "null" device takes everything at once; the stop must still end the loop.
    const AlarmSoundData sound = Sound8Bit(3000);
    auto sink = MakeAlsaAudioSink("null");
    WaveFormat format = sound.format;
    // A trial open and close detects the null device; without it the test is skipped rather than
    // failed.
    if (!sink->Open(format))
        GTEST_SKIP() << "no ALSA null device";
    sink->Close();
    int result = 99;
    std::jthread player([&](std::stop_token stop) { result = PlayAudioWavThread(stop, sound, *sink); });
    // The null device accepts writes without blocking, so after 20 ms the loop is spinning and
    // only the stop token can end it.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    player.request_stop();
    player.join();
    EXPECT_EQ(result, 0);
}

// The start and stop messages as the main window hands them over.
class AlarmAudioSwitch : public AlarmSoundLoad {
protected:
    AlarmAudioSwitch()
    {
        // Installed sounds are read-only.
        WriteFileBytes(m_path, PcmWav(SoundBytes(5000)));
        ::chmod(m_path.c_str(), 0444);
        // Three 8,000-byte buffers, after which the sink holds the writer.
        m_record->capacity = 3 * kAlarmBufferBytes;
    }

    // Waits until the current start has filled the device and is held there.
    void WaitUntilFull(size_t total)
    {
        // Waits for the recorded byte total, then for the writer to be blocked in the sink.
        ASSERT_TRUE(m_record->WaitForBytes(total));
        std::unique_lock lock(m_record->mutex);
        ASSERT_TRUE(m_record->changed.wait_for(
            lock, std::chrono::milliseconds(kUntestedWaitMs), [&] { return m_record->heldWriters == 1; }));
    }

    std::string m_path = m_files / "alarm-test.wav";
    std::shared_ptr<AudioRecord> m_record = std::make_shared<AudioRecord>();
    // The thread slot and its mutex are handed to CAlarmAudio by reference; tests also use them
    // directly to join or stop the thread.
    NamedThread m_thread;
    std::mutex m_threadLock;
};

TEST_F(AlarmAudioSwitch, OneSoundPerAlarmUntilTheStopMessage)
{
    CAlarmAudio audio(m_thread, m_threadLock, RecordingSinkFactory(m_record));
    ASSERT_EQ(audio.Start(m_path), CAlarmAudio::StartResult::Started);
    EXPECT_TRUE(audio.Playing());
    EXPECT_TRUE(audio.Requested());
    WaitUntilFull(m_record->capacity);

    // A second start while this alarm's sound was requested does nothing.
    EXPECT_EQ(audio.Start(m_path), CAlarmAudio::StartResult::AlreadyRequested);
    EXPECT_EQ(m_record->opened.size(), 1u);

    // Stop must end the writer blocked in the full sink and close the device once.
    audio.Stop(); // ends the held writer: nothing hangs
    EXPECT_FALSE(audio.Playing());
    EXPECT_FALSE(audio.Requested());
    EXPECT_FALSE(m_thread.Started());
    EXPECT_EQ(m_record->closes, 1);

    // After the stop a new alarm plays again, from the start of the sound.
    {
        // The capacity is shared with the sink's threads, so it changes only under the record's
        // mutex.
        std::lock_guard lock(m_record->mutex);
        m_record->capacity *= 2;
    }
    ASSERT_EQ(audio.Start(m_path), CAlarmAudio::StartResult::Started);
    WaitUntilFull(m_record->capacity);
    audio.Stop();
    const std::vector<uint8_t> written = m_record->Bytes();
    const std::string sound = SoundBytes(5000);
    for (size_t i = 0; i < written.size(); ++i)
        ASSERT_EQ(written[i], static_cast<uint8_t>(sound[(i % (3 * kAlarmBufferBytes)) % 5000])) << i;
}

TEST_F(AlarmAudioSwitch, SilencedSoundStaysSilentUntilTheAlarmEnds)
{
    CAlarmAudio audio(m_thread, m_threadLock, RecordingSinkFactory(m_record));
    ASSERT_EQ(audio.Start(m_path), CAlarmAudio::StartResult::Started);
    // Silence stops playback but keeps the request, so a further start is refused until Stop.
    audio.Silence();
    EXPECT_FALSE(audio.Playing());
    EXPECT_TRUE(audio.Requested());
    EXPECT_EQ(audio.Start(m_path), CAlarmAudio::StartResult::AlreadyRequested);
    audio.Stop();
    EXPECT_EQ(audio.Start(m_path), CAlarmAudio::StartResult::Started);
    EXPECT_EQ(m_record->WaitForCloses(1), true);
}

TEST_F(AlarmAudioSwitch, BadFileIsReportedAndTheNextStartTriesAgain)
{
    CAlarmAudio audio(m_thread, m_threadLock, RecordingSinkFactory(m_record));
    const std::string bad = m_files / "adpcm.wav";
    // Format tag 2 is not PCM, so loading fails before any device is opened.
    WriteFileBytes(bad, RiffFile({{"fmt ", FormatBody(2, 1, 8000, 4, 256)}, {"data", SoundBytes(512)}}));
    EXPECT_EQ(audio.Start(bad), CAlarmAudio::StartResult::LoadFailed);
    EXPECT_FALSE(audio.Playing());
    // A failed load leaves nothing requested, so the next start tries again.
    EXPECT_FALSE(audio.Requested());
    EXPECT_TRUE(m_record->opened.empty());
    EXPECT_EQ(audio.Start(m_path), CAlarmAudio::StartResult::Started);
}

TEST_F(AlarmAudioSwitch, NoSoundDeviceRunsTheFailurePathAndNothingHangs)
{
    // Both a recording sink that refuses to open and a missing ALSA card must let the thread end
    // by itself; the same slot is reused for the second pass.
    for (const bool alsa : {false, true}) {
        SCOPED_TRACE(alsa ? "ALSA device that does not exist" : "sink that cannot open");
        m_record->openFails = true;
        CAlarmAudio::SinkFactory sinks = RecordingSinkFactory(m_record);
        if (alsa)
            sinks = [] { return MakeAlsaAudioSink("hw:97,0"); };
        CAlarmAudio audio(m_thread, m_threadLock, sinks);
        ASSERT_EQ(audio.Start(m_path), CAlarmAudio::StartResult::Started);
        // Join returns only because the thread gives up after the failed open; a hang here would
        // mean it did not.
        m_thread.Join(); // the thread ends by itself
        audio.Stop();
        EXPECT_FALSE(audio.Requested());
    }
    // Neither pass wrote any bytes.
    EXPECT_TRUE(m_record->bytes.empty());
}

TEST_F(AlarmAudioSwitch, TheReleaseStepsMayStopTheSlotFirst)
{
    // The login resources' release stops the slot on its own thread; the switch
    // goes on from there without a trace of the old thread.
    CAlarmAudio audio(m_thread, m_threadLock, RecordingSinkFactory(m_record));
    ASSERT_EQ(audio.Start(m_path), CAlarmAudio::StartResult::Started);
    // Takes the same mutex CAlarmAudio uses and stops the shared slot from another thread; Stop
    // and a new Start must still work afterwards.
    std::thread release([&] {
        std::lock_guard lock(m_threadLock);
        m_thread.Stop(kInfinite);
    });
    release.join();
    EXPECT_TRUE(m_record->WaitForCloses(1));
    audio.Stop();
    EXPECT_EQ(audio.Start(m_path), CAlarmAudio::StartResult::Started);
}

} // namespace
