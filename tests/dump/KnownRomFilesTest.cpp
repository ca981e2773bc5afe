// The tables of known dumps the user names are read without waiting: a FIFO
// that no program writes, or a device, is refused at once by name, so that
// neither form's start hangs before it can say anything.

#include "dump/KnownRomFiles.h"
#include "tests/support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

using ::testing::HasSubstr;

namespace fs = std::filesystem;

namespace {

TEST(KnownRomFilesTest, AFifoWithoutWriterOrADeviceIsRefusedWithoutWaiting) {
    CTempDir dir;
    const fs::path fifo = dir.Path() / "known.tsv";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const fs::path& path : {fifo, fs::path("/dev/zero"), fs::path("/dev/null")}) {
        SCOPED_TRACE(path.string());
        std::future<std::string> load = std::async(std::launch::async, [&] {
            CKnownRomTable table;
            std::string strError;
            return LoadKnownRoms({path}, table, strError) ? std::string("loaded") : strError;
        });
        // Should the load wait on the FIFO, a writer that comes and goes lets
        // it go on, so that the fault shows as a failure, not a hang.
        if (load.wait_for(std::chrono::seconds(10)) != std::future_status::ready && path == fifo) {
            ::close(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK));
        }
        EXPECT_EQ(load.get(), path.string() + ": cannot read: not a plain file (a FIFO or device)");
    }
}

} // namespace
