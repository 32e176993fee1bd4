// Results of platform calls: a value or an error, with std::expected's interface.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace toolkit::platform {

enum class ErrorKind {
  NotAvailable,  // no plugin installed (headless, or a desktop without the service)
  Invalid,       // the request itself was refused (bad URL scheme, empty print job)
  Io,            // the desktop could not do it (launch failed, file not written)
  Internal,
};

struct Error {
  ErrorKind kind = ErrorKind::Internal;
  std::string message;
};

template <class E>
class Unexpected {
 public:
  explicit Unexpected(E e) : error_(std::move(e)) {}
  const E& error() const& { return error_; }
  E&& error() && { return std::move(error_); }

 private:
  E error_;
};

inline Unexpected<Error> fail(ErrorKind kind, std::string message) {
  return Unexpected<Error>(Error{kind, std::move(message)});
}

template <class T>
class Result {
 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  Result(Unexpected<Error> e) : v_(std::in_place_index<1>, std::move(e).error()) {}

  bool has_value() const { return v_.index() == 0; }
  explicit operator bool() const { return has_value(); }
  const T& value() const& { return std::get<0>(v_); }
  T& value() & { return std::get<0>(v_); }
  const T& operator*() const& { return value(); }
  const T* operator->() const { return &value(); }
  const Error& error() const { return std::get<1>(v_); }

 private:
  std::variant<T, Error> v_;
};

template <>
class Result<void> {
 public:
  Result() = default;
  Result(Unexpected<Error> e) : ok_(false), error_(std::move(e).error()) {}

  bool has_value() const { return ok_; }
  explicit operator bool() const { return ok_; }
  const Error& error() const { return error_; }

 private:
  bool ok_ = true;
  Error error_;
};

}  // namespace toolkit::platform
