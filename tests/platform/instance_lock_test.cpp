// The lock file that keeps a second instance out when there is no session bus.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/instance_lock.h"
#include "support/temp_dir.h"

namespace halvex::platform {
namespace {

namespace fs = std::filesystem;

// Gives each test a temporary folder of its own, so lock files of one test cannot block another.
class InstanceLockTest : public ::testing::Test {
protected:
    void SetUp() override { folder_ = dir_.path().string(); }
    testing::TempDir dir_;
    std::string folder_;
};

TEST_F(InstanceLockTest, OnlyOneHolderAtATime) {
    // Two objects in one process stand in for two instances. This needs a lock tied to the open
    // file; classic POSIX record locks belong to the process and would not conflict here.
    InstanceLock first;
    InstanceLock second;
    ASSERT_EQ(first.acquire(folder_, "Ulvaro Control X.lock"), InstanceLock::Result::Acquired);
    EXPECT_TRUE(first.held());
    EXPECT_EQ(first.path(), folder_ + "/Ulvaro Control X.lock");
    EXPECT_EQ(second.acquire(folder_, "Ulvaro Control X.lock"),
              InstanceLock::Result::HeldElsewhere);
    EXPECT_FALSE(second.held());
    // Another name is another lock.
    EXPECT_EQ(second.acquire(folder_, "other.lock"), InstanceLock::Result::Acquired);
    // The second object still holds other.lock at this point and moves on to the freed name
    // without a release call.
    first.release();
    EXPECT_EQ(second.acquire(folder_, "Ulvaro Control X.lock"), InstanceLock::Result::Acquired);
    // The file is private to the user.
    struct stat st {};
    ASSERT_EQ(::stat(second.path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(InstanceLockTest, UnusablePlacesAreReported) {
    InstanceLock lock;
    EXPECT_EQ(lock.acquire(folder_ + "/missing", "x.lock"), InstanceLock::Result::Unavailable);
    // A name with a folder part is refused, so the lock file cannot end up outside the given
    // folder.
    EXPECT_EQ(lock.acquire(folder_, "../x.lock"), InstanceLock::Result::Unavailable);
    EXPECT_EQ(lock.acquire("", "x.lock"), InstanceLock::Result::Unavailable);
    EXPECT_EQ(lock.acquire(folder_, ""), InstanceLock::Result::Unavailable);
    // A link planted where the lock file goes is not followed.
    const std::string target = folder_ + "/target";
    fs::create_symlink(target, folder_ + "/planted.lock");
    EXPECT_EQ(lock.acquire(folder_, "planted.lock"), InstanceLock::Result::Unavailable);
    // The link's target never existed, so opening through the link with creation allowed would
    // have made it.
    EXPECT_FALSE(fs::exists(target));
}

TEST_F(InstanceLockTest, RuntimeFolderComesFromTheEnvironmentOrAPrivateFolder) {
    const char* saved = std::getenv("XDG_RUNTIME_DIR");
    // Copied because setenv may invalidate the pointer that getenv returned.
    const std::string old = saved ? saved : "";
    ::setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1);
    EXPECT_EQ(InstanceLock::runtimeDirectory(), folder_);

    ::setenv("XDG_RUNTIME_DIR", "relative/dir", 1);
    // A relative value is ignored in favour of a folder under /tmp named after the user id.
    const std::string fallback = InstanceLock::runtimeDirectory();
    EXPECT_EQ(fallback, "/tmp/halvex-" + std::to_string(::getuid()));
    struct stat st {};
    // lstat looks at the entry itself, so a symbolic link to a directory would not pass.
    ASSERT_EQ(::lstat(fallback.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    if (saved) {
        ::setenv("XDG_RUNTIME_DIR", old.c_str(), 1);
    } else {
        ::unsetenv("XDG_RUNTIME_DIR");
    }
}

}  // namespace
}  // namespace halvex::platform
