// Error values of the PDF layer: a small Result<T> with std::expected's interface.
#pragma once

#include <cassert>
#include <string>
#include <utility>
#include <variant>

namespace vellumor::pdf {

// How the caller should react. Password is its own kind so the UI can ask for one.
enum class ErrorKind { Format, Unsupported, Limit, Io, Cancelled, Internal, Password };

struct Error {
  ErrorKind kind = ErrorKind::Internal;
  std::string text;  // user-facing sentence
};

// Wrapping the error gives it a type of its own, so overload resolution tells a failure from a
// value.
template <class E>
struct Unexpected {
  E error;
};

inline Unexpected<Error> fail(ErrorKind kind, std::string text) { return {Error{kind, std::move(text)}}; }
inline Unexpected<Error> fail(Error e) { return {std::move(e)}; }

template <class T>
class Result {
 public:
  // Both constructors are implicit, so a function can return a plain value or fail(...). Choosing
  // the slot by index keeps the variant unambiguous even if T is Error.
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  Result(Unexpected<Error> e) : v_(std::in_place_index<1>, std::move(e.error)) {}

  bool has_value() const { return v_.index() == 0; }
  explicit operator bool() const { return has_value(); }
  T& value() & { assert(has_value()); return std::get<0>(v_); }
  const T& value() const& { assert(has_value()); return std::get<0>(v_); }
  // On a temporary or moved Result the value comes out as an rvalue, so a move-only T such as a
  // unique_ptr can be taken out.
  T&& value() && { assert(has_value()); return std::move(std::get<0>(v_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  const Error& error() const { assert(!has_value()); return std::get<1>(v_); }
  // Copies the held value, so T must be copyable; the fallback is converted to T only on failure.
  template <class U>
  T value_or(U&& other) const { return has_value() ? value() : T(std::forward<U>(other)); }

 private:
  std::variant<T, Error> v_;
};

// With no value to store, a flag tells success from failure. A default-constructed one is a
// success, and error() asserts against reading e_ then.
template <>
class Result<void> {
 public:
  Result() = default;
  Result(Unexpected<Error> e) : ok_(false), e_(std::move(e.error)) {}
  bool has_value() const { return ok_; }
  explicit operator bool() const { return ok_; }
  void value() const { assert(ok_); }
  const Error& error() const { assert(!ok_); return e_; }

 private:
  bool ok_ = true;
  Error e_;
};

}  // namespace vellumor::pdf
