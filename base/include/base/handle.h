// Owners for C handles: one `std::unique_ptr` with the library's release function as deleter,
// and a file descriptor owner. For reference-counted objects see `RefHandle` (adopt takes the
// caller's reference, retain adds one).
#pragma once

#include <unistd.h>

#include <memory>
#include <utility>

namespace vellumor::base {

template <auto Release>
struct ReleaseWith {
  template <class T>
  void operator()(T* p) const {
    if (p) Release(p);
  }
};

// CHandle<cairo_t, cairo_destroy> cr(cairo_create(surface));
template <class T, auto Release>
using CHandle = std::unique_ptr<T, ReleaseWith<Release>>;

// A reference-counted C object: `adopt` takes over a reference the caller holds (what a
// create/new function returned); `retain` adds one of our own.
template <class T, auto Ref, auto Unref>
class RefHandle {
 public:
  RefHandle() = default;
  static RefHandle adopt(T* p) { return RefHandle(p); }
  static RefHandle retain(T* p) {
    if (p) Ref(p);
    return RefHandle(p);
  }
  RefHandle(const RefHandle& o) : p_(o.p_) { if (p_) Ref(p_); }
  RefHandle(RefHandle&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  RefHandle& operator=(RefHandle o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  ~RefHandle() { if (p_) Unref(p_); }
  T* get() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  explicit RefHandle(T* p) : p_(p) {}
  T* p_ = nullptr;
};

// Owns a file descriptor (negative: none).
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& o) noexcept {
    if (this != &o) reset(std::exchange(o.fd_, -1));
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { reset(); }

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  int release() { return std::exchange(fd_, -1); }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

}  // namespace vellumor::base
