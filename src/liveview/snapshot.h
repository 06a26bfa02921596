// Snapshots of the live picture: the picture as drawn, written to the snapshot
// folder as a JPEG or a 24-bit BMP file named after the local date and time.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

namespace vexlo {

// "YYMMDDTHHMMSS" + ".jpg" or ".bmp" from the local time `t`, e.g.
// 070528T134501.jpg for 28 May 2007, 13:45:01.
std::string SnapshotFileName(const std::tm &t, bool asJpeg);

// Writes `image` (width x height pixels of 3 bytes, blue-green-red, rows
// bottom-up and exactly width x 3 bytes each) to `folder`/<name> (a "/" is put
// between them only when the folder does not end with one); an existing file of
// that name is replaced. JPEG: quality 75, 4:2:0 sampling. BMP: 24 bits, rows
// bottom-up, each padded to a multiple of 4 bytes. The file is written whole or
// not at all (a temporary name in the folder, then a rename): a failure leaves
// the folder as it was. Returns 1 when the file was written, 0 otherwise: an
// empty folder (nothing is written to the root), a folder that does not exist
// or cannot be written, a write that fails (a full disk), an encoder failure.
int SaveSnapshot(std::string folder, const uint8_t *image, int width, int height, int asJpeg);
// The same at the local time of `now` (tests).
int SaveSnapshotAt(const std::string &folder, const uint8_t *image, int width, int height, int asJpeg,
                   std::time_t now);

} // namespace vexlo
