// Errors that cross the package boundary are values with std::expected's interface.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace toolkit {

// Lets a function return either its value or an error message: fail() wraps the message in an
// Unexpected, which converts implicitly to a Result of whatever type the function returns.
struct Error {
  std::string message;
};

template <class E>
struct Unexpected {
  E error;
};
inline Unexpected<Error> fail(std::string message) { return {Error{std::move(message)}}; }

template <class T>
class Result {
 public:
  // Alternatives are chosen by index, not type, so Result<Error> still tells a value (0) from a
  // failure (1).
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}  // NOLINT
  Result(Unexpected<Error> e) : v_(std::in_place_index<1>, std::move(e.error)) {}  // NOLINT
  bool has_value() const { return v_.index() == 0; }
  explicit operator bool() const { return has_value(); }
  // Throws std::bad_variant_access on a failed result, as do * and ->; test has_value() first.
  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  const Error& error() const { return std::get<1>(v_); }

 private:
  std::variant<T, Error> v_;
};

template <>
class Result<void> {
 public:
  Result() = default;
  Result(Unexpected<Error> e) : ok_(false), error_(std::move(e.error)) {}  // NOLINT
  bool has_value() const { return ok_; }
  explicit operator bool() const { return ok_; }
  void value() const {}
  const Error& error() const { return error_; }

 private:
  bool ok_ = true;
  // Keeps an empty message while ok_ is true, so error() can be called on success here, whereas
  // the general template throws.
  Error error_;
};

}  // namespace toolkit
