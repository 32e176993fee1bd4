// A vector whose copies share one buffer until one of them is changed (copy on write).
//
// Strokes keep their points and widths in these, so a Doc list copied for an undo step copies
// a few pointers per stroke instead of every point. Reading never copies; any change to a
// buffer that another copy also holds copies it first. A buffer is never changed while it is
// shared, so copies may be handed to other threads; one SharedVector object itself is used by
// one thread at a time, like a std::vector.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace vellumor::notes {

template <class T>
class SharedVector {
 public:
  using value_type = T;
  using size_type = std::size_t;
  using const_iterator = const T*;
  using iterator = const T*;  // reading only; changes go through the named members
  using const_reference = const T&;
  using reference = const T&;

  SharedVector() = default;
  SharedVector(std::vector<T> items)  // NOLINT: implicit on purpose, it stands for a vector
      : items_(items.empty() ? nullptr : std::make_shared<std::vector<T>>(std::move(items))) {}
  SharedVector(std::initializer_list<T> items) : SharedVector(std::vector<T>(items)) {}
  template <class It>
  SharedVector(It first, It last) : SharedVector(std::vector<T>(first, last)) {}

  SharedVector& operator=(std::vector<T> items) { return *this = SharedVector(std::move(items)); }
  SharedVector& operator=(std::initializer_list<T> items) { return *this = SharedVector(items); }

  const std::vector<T>& get() const { return items_ ? *items_ : empty_(); }
  operator const std::vector<T>&() const { return get(); }  // NOLINT: implicit on purpose
  // The buffer to change in place; copied first when another copy holds it.
  std::vector<T>& edit() {
    if (!items_) {
      items_ = std::make_shared<std::vector<T>>();
    } else if (items_.use_count() != 1) {
      items_ = std::make_shared<std::vector<T>>(*items_);
    }
    return *items_;
  }
  // Moves the items out, copying only when the buffer is shared; leaves this empty.
  std::vector<T> take() {
    std::vector<T> out = items_ && items_.use_count() == 1 ? std::move(*items_) : get();
    items_.reset();
    return out;
  }
  // Whether both hold the very same buffer (equal contents may still be apart).
  bool sharesWith(const SharedVector& other) const { return items_ && items_ == other.items_; }

  size_type size() const { return items_ ? items_->size() : 0; }
  bool empty() const { return size() == 0; }
  const T* data() const { return items_ ? items_->data() : nullptr; }
  const T* begin() const { return data(); }
  const T* end() const { return data() + size(); }
  const T* cbegin() const { return begin(); }
  const T* cend() const { return end(); }
  const T& operator[](size_type i) const { return (*items_)[i]; }
  const T& front() const { return items_->front(); }
  const T& back() const { return items_->back(); }
  size_type capacity() const { return items_ ? items_->capacity() : 0; }

  void push_back(T item) { edit().push_back(std::move(item)); }
  template <class... A>
  T& emplace_back(A&&... args) {
    return edit().emplace_back(std::forward<A>(args)...);
  }
  void pop_back() { edit().pop_back(); }
  void reserve(size_type n) {
    if (n > capacity()) edit().reserve(n);
  }
  void resize(size_type n) { edit().resize(n); }
  void resize(size_type n, const T& value) { edit().resize(n, value); }
  void clear() { items_.reset(); }
  void assign(size_type n, const T& value) { *this = std::vector<T>(n, value); }
  template <class It>
  void assign(It first, It last) {
    *this = std::vector<T>(first, last);
  }
  void assign(std::initializer_list<T> items) { *this = items; }
  // Changes one item, copying the buffer first when it is shared.
  void set(size_type i, T value) { edit()[i] = std::move(value); }
  template <class It>
  void insert(const T* at, It first, It last) {
    const auto k = static_cast<std::ptrdiff_t>(at - begin());
    auto& v = edit();
    v.insert(v.begin() + k, first, last);
  }
  void insert(const T* at, T value) {
    const auto k = static_cast<std::ptrdiff_t>(at - begin());
    auto& v = edit();
    v.insert(v.begin() + k, std::move(value));
  }
  void erase(const T* first, const T* last) {
    const auto a = static_cast<std::ptrdiff_t>(first - begin());
    const auto b = static_cast<std::ptrdiff_t>(last - begin());
    auto& v = edit();
    v.erase(v.begin() + a, v.begin() + b);
  }

  friend bool operator==(const SharedVector& a, const SharedVector& b) {
    return a.items_ == b.items_ || a.get() == b.get();
  }
  friend bool operator==(const SharedVector& a, const std::vector<T>& b) { return a.get() == b; }

 private:
  static const std::vector<T>& empty_() {
    static const std::vector<T> none;
    return none;
  }
  std::shared_ptr<std::vector<T>> items_;
};

}  // namespace vellumor::notes
