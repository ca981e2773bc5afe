// One run at a time in a folder: a second lock on it is refused at once,
// naming the folder, and is taken once the first is let go.

#include "rom/FolderLock.h"
#include "tests/support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::HasSubstr;

namespace {

TEST(FolderLockTest, ASecondLockIsRefusedUntilTheFirstIsLetGo) {
    CTempDir dir;
    CFolderLock first;
    CFolderLock second;
    std::string strError;
    ASSERT_EQ(first.Lock(dir.Path(), strError), CFolderLock::Result::Locked) << strError;
    EXPECT_EQ(second.Lock(dir.Path(), strError), CFolderLock::Result::InUse);
    EXPECT_THAT(strError, HasSubstr(dir.Path().string() + ": in use by another run"));
    first.Unlock();
    EXPECT_EQ(second.Lock(dir.Path(), strError), CFolderLock::Result::Locked) << strError;
}

TEST(FolderLockTest, AMissingFolderIsAFailureNamingIt) {
    CTempDir dir;
    CFolderLock lock;
    std::string strError;
    EXPECT_EQ(lock.Lock(dir.Path() / "gone", strError), CFolderLock::Result::Failed);
    EXPECT_THAT(strError, HasSubstr((dir.Path() / "gone").string() + ": cannot lock the folder: "));
}

} // namespace
