// Fuzz target: the network backup's block stream, fed in slices whose sizes
// come from the input: every data byte comes out exactly once, in order, in
// pieces no longer than the receive buffer, and nothing is read after the end.
#include "fuzz_check.h"

#include "backup/core/backup_stream.h"

#include <string>

using namespace vexlo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const size_t slice = (data[0] % 37) + 1;
    std::span<const uint8_t> all(data + 1, size - 1);

    // The same stream in one slice and in small slices gives the same result.
    auto run = [&](size_t step, std::string &out, int &ends) {
        NetworkBkParser parser;
        for (size_t at = 0; at < all.size(); at += step) {
            std::span<const uint8_t> in = all.subspan(at, std::min(step, all.size() - at));
            for (;;) {
                FUZZ_CHECK(parser.Finished() || parser.Wanted() > 0);
                FUZZ_CHECK(parser.Wanted() <= kBackupPieceSize);
                size_t used = 0;
                const BlockEvent e = parser.Next(in, &used);
                FUZZ_CHECK(used <= in.size());
                in = in.subspan(used);
                if (e.kind == BlockEvent::Kind::None)
                    break;
                if (e.kind == BlockEvent::Kind::Data) {
                    FUZZ_CHECK(!e.data.empty() && e.data.size() <= kBackupPieceSize);
                    out.append(reinterpret_cast<const char *>(e.data.data()), e.data.size());
                }
                if (e.kind == BlockEvent::Kind::End || e.kind == BlockEvent::Kind::Abort)
                    ++ends;
            }
            FUZZ_CHECK(in.empty() || parser.Finished());
        }
    };
    std::string whole, sliced;
    int endsWhole = 0, endsSliced = 0;
    run(all.size() + 1, whole, endsWhole);
    run(slice, sliced, endsSliced);
    FUZZ_CHECK(whole == sliced);
    FUZZ_CHECK(endsWhole == endsSliced && endsWhole <= 1);
    FUZZ_CHECK(whole.size() <= all.size());
    return 0;
}
