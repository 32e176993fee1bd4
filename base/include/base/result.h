// Errors that cross a package boundary are values: a small stand-in for std::expected (C++23)
// with the same spelling, so callers can switch to the real one later without edits.
#pragma once

#include <cassert>
#include <string>
#include <utility>
#include <variant>

namespace vellumor::base {

// What the caller should do about an error:
// - Format: the bytes are bad; retrying is pointless.
// - Unsupported: valid but something we do not handle (or a request we refuse).
// - Limit: too large, too deep, out of memory.
// - Io: the system refused (locked file, full disk); a retry may help.
// - Cancelled: the caller asked to stop; say nothing to the user.
// - Internal: a fault of ours.
// - Password: the document needs one; the UI asks for it.
// - NotAvailable: the service is missing here (headless, no desktop portal).
enum class ErrorKind { Format, Unsupported, Limit, Io, Cancelled, Internal, Password, NotAvailable };

struct Error {
  ErrorKind kind = ErrorKind::Internal;
  std::string message;  // a sentence for the user
};

template <class E>
struct Unexpected {
  E error;
};

inline Unexpected<Error> fail(ErrorKind kind, std::string message) {
  return {Error{kind, std::move(message)}};
}
inline Unexpected<Error> fail(Error e) { return {std::move(e)}; }
inline Unexpected<Error> failWith(Error e) { return {std::move(e)}; }

template <class T>
class [[nodiscard]] Result {
 public:
  using value_type = T;
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}  // NOLINT: implicit like expected
  Result(Unexpected<Error> e) : v_(std::in_place_index<1>, std::move(e.error)) {}  // NOLINT

  bool has_value() const { return v_.index() == 0; }
  explicit operator bool() const { return has_value(); }
  T& value() & { assert(has_value()); return std::get<0>(v_); }
  const T& value() const& { assert(has_value()); return std::get<0>(v_); }
  T&& value() && { assert(has_value()); return std::get<0>(std::move(v_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  const Error& error() const { assert(!has_value()); return std::get<1>(v_); }
  template <class U>
  T value_or(U&& other) const& { return has_value() ? value() : T(std::forward<U>(other)); }

 private:
  std::variant<T, Error> v_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  using value_type = void;
  Result() = default;
  Result(Unexpected<Error> e) : ok_(false), err_(std::move(e.error)) {}  // NOLINT

  bool has_value() const { return ok_; }
  explicit operator bool() const { return ok_; }
  void value() const { assert(ok_); }
  const Error& error() const { assert(!ok_); return err_; }

 private:
  bool ok_ = true;
  Error err_;
};

// Passes the error of a failed Result on, whatever its value type:
//   if (!r) return propagate(r);
// With `context`, the message gains a lead-in ("Page 3: ...") and keeps its kind.
template <class T>
Unexpected<Error> propagate(const Result<T>& failed) {
  return {failed.error()};
}
template <class T>
Unexpected<Error> propagate(const Result<T>& failed, const std::string& context) {
  return {Error{failed.error().kind, context + failed.error().message}};
}

// Drops the outcome of work whose failure the user need not hear of (a cache entry rebuilt
// later, a convenience record, a clean-up); the name says that it is dropped on purpose.
template <class T>
void bestEffort(const Result<T>&) {}

// The result of a job that was cancelled before it finished.
inline Unexpected<Error> cancelled() { return fail(ErrorKind::Cancelled, "Cancelled."); }

}  // namespace vellumor::base
