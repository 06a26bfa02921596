#include "platform/files.h"

#include "platform/handle.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

using namespace vexlo;

namespace {

TEST(ReadOpenFile, ReadsUpToItsLimitAndNoFurther)
{
    test::TempDir dir;
    const std::string path = dir / "data";
    const struct {
        size_t fileBytes, maxBytes;
        bool ok;
    } cases[] = {{0, 0, true}, {5, 5, true}, {6, 5, false}, {100000, 5, false}, {100000, 40000, false},
                 {100000, 100000, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.fileBytes << " bytes, limit " << c.maxBytes);
        test::WriteFileBytes(path, std::string(c.fileBytes, 'x'));
        UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        ASSERT_TRUE(fd);
        std::string bytes = "old";
        const FileResult r = ReadOpenFile(fd.Get(), path, bytes, c.maxBytes);
        EXPECT_EQ(r.ok, c.ok) << r.error;
        if (c.ok) {
            EXPECT_EQ(bytes.size(), c.fileBytes);
        } else {
            EXPECT_EQ(r.errorCode, EFBIG);
            EXPECT_LE(::lseek(fd.Get(), 0, SEEK_CUR), static_cast<off_t>(c.maxBytes) + 1);
        }
    }
}

} // namespace
