/*
 * Checks that owning handles release what they hold exactly once, by counting calls to plain
 * functions given as template arguments, and that a file descriptor's owner closes it.
 */
#include "base/handle.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>

namespace vellumor::base {
namespace {

int released = 0;
void releaseInt(int* p) {
  ++released;
  delete p;
}
int refs = 0;
void refInt(int*) { ++refs; }
void unrefInt(int*) { --refs; }

TEST(Handle, OwnersReleaseExactlyOnce) {
  released = 0;
  {
    CHandle<int, releaseInt> h(new int(3));
    // The moved-from h and the empty none must not call releaseInt, so three handles add up to one
    // release.
    CHandle<int, releaseInt> moved = std::move(h);
    CHandle<int, releaseInt> none;
  }
  EXPECT_EQ(released, 1);

  int object = 0;
  refs = 1;  // the reference a create function handed us
  {
    auto a = RefHandle<int, refInt, unrefInt>::adopt(&object);
    auto b = a;                                                 // +1
    auto c = RefHandle<int, refInt, unrefInt>::retain(&object);  // +1
    EXPECT_EQ(refs, 3);
    b = std::move(c);  // b's old reference goes
    EXPECT_EQ(refs, 2);
  }
  EXPECT_EQ(refs, 0);
}

TEST(Handle, FdIsClosedWhenTheOwnerGoes) {
  int raw = -1;
  {
    UniqueFd fd(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(fd);
    raw = fd.get();
  }
  errno = 0;
  // F_GETFD on a closed descriptor number fails with EBADF.
  EXPECT_EQ(::fcntl(raw, F_GETFD), -1);
  EXPECT_EQ(errno, EBADF);
}

}  // namespace
}  // namespace vellumor::base
