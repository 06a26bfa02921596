// Fuzz target: the address book IPRecord.dat, any bytes. A book that reads
// well writes back to the same entries.
#include "fuzz_check.h"

#include "core/address_book_file.h"

#include <string>

using namespace vexlo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char *>(data), size);
    const IPRecordDecode decoded = DecodeIPRecords(bytes);
    if (!decoded.ok) {
        // On failure no entries are kept, and the index of the failing record must fall among the
        // whole records the input holds.
        FUZZ_CHECK(decoded.entries.empty() && decoded.badRecord < size / kIPRecordSize);
        return 0;
    }
    // The count rounds down, so bytes after the last whole record are dropped rather than failing
    // the decode.
    FUZZ_CHECK(decoded.entries.size() == size / kIPRecordSize);
    for (const IPRecord &e : decoded.entries) {
        for (const std::string *text : {&e.user, &e.address, &e.comment})
            FUZZ_CHECK(text->size() <= kIPRecordTextMax && text->find('\0') == std::string::npos);
    }
    const std::string encoded = EncodeIPRecords(decoded.entries);
    FUZZ_CHECK(encoded.size() == decoded.entries.size() * kIPRecordSize);
    const IPRecordDecode again = DecodeIPRecords(encoded);
    // The entries encoded again must decode successfully and compare equal as a whole list.
    FUZZ_CHECK(again.ok && again.entries == decoded.entries);
    return 0;
}
