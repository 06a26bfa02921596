// Snapshots of the live picture: the picture as drawn, written to the snapshot
// folder as a JPEG or a 24-bit BMP file named after the local date and time.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

namespace vexlo {

// "Snapshot is failed,please check snapshot path is valid.": shown once for
// a snapshot that was not written.
inline constexpr int kSnapshotFailedText = 4116;

// "YYMMDDTHHMMSS" + ".jpg" or ".bmp" from the local time `t`, e.g.
// 070528T134501.jpg for 28 May 2007, 13:45:01.
std::string SnapshotFileName(const std::tm &t, bool asJpeg);

// A snapshot made and not yet written: its path and the whole file.
struct SnapshotFile {
    std::string path;
    std::string bytes;
};

// The file of `image` (width x height pixels of 3 bytes, blue-green-red, rows
// bottom-up and exactly width x 3 bytes each) at `folder`/<name of the local
// time of `now`> (a "/" is put between them only when the folder does not end
// with one). JPEG: quality 75, 4:2:0 sampling. BMP: 24 bits, rows bottom-up,
// each padded to a multiple of 4 bytes. Touches no file. Nothing for an empty
// folder (nothing is written to the root), an empty picture, a BMP too large
// for its header, or an encoder failure.
std::optional<SnapshotFile> MakeSnapshotFile(const std::string &folder, const uint8_t *image, int width, int height,
                                             int asJpeg, std::time_t now);
// Writes the file whole or not at all (a temporary name in the folder, then a
// rename), replacing an existing file of that name: a failure leaves the
// folder as it was. Returns 1 when the file was written, 0 otherwise (a folder
// that does not exist or cannot be written, a write that fails, a full disk);
// the reason goes to the debug trace.
int WriteSnapshotFile(const SnapshotFile &file);

// MakeSnapshotFile at the current time, then WriteSnapshotFile, on the
// calling thread. Returns 1 when the file was written, 0 otherwise.
int SaveSnapshot(std::string folder, const uint8_t *image, int width, int height, int asJpeg);
// The same at the local time of `now` (tests).
int SaveSnapshotAt(const std::string &folder, const uint8_t *image, int width, int height, int asJpeg,
                   std::time_t now);

} // namespace vexlo
