// Fuzz target: the disc's last session, read when the disc writer checks a
// disc before it writes. The input (after its first byte) is an image file
// that an image-file drive ("stdio:") offers as the disc; the first byte
// chooses the name the new file is to get. libisoburn reads the session and
// the writer compares the names of its root with the new name: the disc
// work's check, run here in-process (the client runs it in vexlo_disc).
// Checked: the check ends (0 or 1) without a fault, and a name that clashes
// with none on an empty disc is taken.
#include "fuzz_check.h"

#include "backup/core/disc_job.h"
#include "support/temp_dir.h"

#include <string>

using namespace vexlo;

namespace {

// The check's texts are expected here; they are not printed for every input.
class QuietReport final : public IDiscJobReport {
public:
    void Text(const std::string &) override {}
    void Progress(int, int) override {}
    void MediaKind(int) override {}
    void Drive(const DiscDrive &) override {}
    void Alive() override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    static constexpr const char *kNames[] = {"CH01_0001.DVR", "ch01_0001.dvr", "CH16_0099.dvr", "A.DVR",
                                             "VIDEOPLAYER.dvr", "x.dvr.dvr", "CH01_0001.txt", ""};
    static const test::TempDir folder;
    const std::string image = folder / "disc.iso";
    const std::string source = folder / "source.dvr";
    test::WriteFileBytes(image, std::string(reinterpret_cast<const char *>(data + 1), size - 1));
    test::WriteFileBytes(source, "data");

    DiscJobRequest request;
    request.drive = {"stdio:" + image, "stdio:" + image};
    request.sourceFile = source;
    request.burnFileName = folder / kNames[data[0] % std::size(kNames)];
    QuietReport quiet;
    const int checked = CheckDiscOnDrive(request, quiet);
    FUZZ_CHECK(checked == 0 || checked == 1);
    if (size == 1 && data[0] % std::size(kNames) < 6)
        FUZZ_CHECK(checked == 1); // an empty file is a blank disc
    return 0;
}
