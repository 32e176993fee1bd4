// A persistent list of strokes: copies share fixed-size chunks, and a change copies only the
// chunk it touches plus the small table of chunks.
//
// Every undo step of a page keeps its own list value. With a plain vector each step would copy
// the whole page's strokes, which makes a page's history grow with the square of its strokes;
// here appending a stroke to a page of n strokes copies n / 64 chunk pointers and at most 64
// stroke handles (whose points are shared too, see SharedVector), so a long endless page stays
// cheap. Reading is like a const std::vector (index, iterate); the changing members keep the
// vector's names so code that builds a new list from an old one reads the same.
//
// A chunk is never changed while another list holds it, so lists may be handed to other
// threads; one StrokeList object is used by one thread at a time.
#pragma once

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <vector>

#include "notes/stroke.h"

namespace vellumor::notes {

class StrokeList {
 public:
  using value_type = Stroke;
  using size_type = std::size_t;
  using difference_type = std::ptrdiff_t;
  using const_reference = const Stroke&;
  using reference = const Stroke&;

  class const_iterator {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = Stroke;
    using difference_type = std::ptrdiff_t;
    using pointer = const Stroke*;
    using reference = const Stroke&;

    const_iterator() = default;
    const_iterator(const StrokeList* list, size_type i) : list_(list), i_(i) {}
    reference operator*() const { return list_->find(i_, hint_); }
    pointer operator->() const { return &**this; }
    reference operator[](difference_type n) const { return *(*this + n); }
    const_iterator& operator++() { ++i_; return *this; }
    const_iterator operator++(int) { auto t = *this; ++i_; return t; }
    const_iterator& operator--() { --i_; return *this; }
    const_iterator operator--(int) { auto t = *this; --i_; return t; }
    const_iterator& operator+=(difference_type n) { i_ = size_type(difference_type(i_) + n); return *this; }
    const_iterator& operator-=(difference_type n) { i_ = size_type(difference_type(i_) - n); return *this; }
    friend const_iterator operator+(const_iterator a, difference_type n) { return a += n; }
    friend const_iterator operator+(difference_type n, const_iterator a) { return a += n; }
    friend const_iterator operator-(const_iterator a, difference_type n) { return a -= n; }
    friend difference_type operator-(const const_iterator& a, const const_iterator& b) {
      return difference_type(a.i_) - difference_type(b.i_);
    }
    friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.i_ == b.i_; }
    friend auto operator<=>(const const_iterator& a, const const_iterator& b) { return a.i_ <=> b.i_; }
    size_type index() const { return i_; }

   private:
    const StrokeList* list_ = nullptr;
    size_type i_ = 0;
    mutable size_type hint_ = 0;  // the chunk last found, tried first
  };
  using iterator = const_iterator;
  using const_reverse_iterator = std::reverse_iterator<const_iterator>;
  using reverse_iterator = const_reverse_iterator;

  StrokeList() = default;
  StrokeList(const std::vector<Stroke>& strokes) { append(strokes.begin(), strokes.end()); }  // NOLINT
  StrokeList(std::vector<Stroke>&& strokes);  // NOLINT: implicit, it stands for a vector
  StrokeList(std::initializer_list<Stroke> strokes) { append(strokes.begin(), strokes.end()); }
  template <class It>
  StrokeList(It first, It last) {
    append(first, last);
  }

  size_type size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const Stroke& operator[](size_type i) const {
    size_type hint = 0;
    return find(i, hint);
  }
  // Throws std::out_of_range past the end, like std::vector::at.
  const Stroke& at(size_type i) const;
  const Stroke& front() const { return chunks_.front()->front(); }
  const Stroke& back() const { return chunks_.back()->back(); }
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size_}; }
  const_iterator cbegin() const { return begin(); }
  const_iterator cend() const { return end(); }
  const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
  const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }
  std::vector<Stroke> toVector() const { return {begin(), end()}; }
  explicit operator std::vector<Stroke>() const { return toVector(); }

  void push_back(Stroke s);
  template <class... A>
  void emplace_back(A&&... args) {
    push_back(Stroke(std::forward<A>(args)...));
  }
  void pop_back() { erase(end() - 1); }
  void clear() { *this = StrokeList(); }
  void reserve(size_type) {}
  // Replaces stroke i.
  void set(size_type i, Stroke s);
  const_iterator insert(const_iterator at, Stroke s);
  template <class It>
  const_iterator insert(const_iterator at, It first, It last) {
    const size_type k = at.index();
    if (k == size_) {
      append(first, last);
      return {this, k};
    }
    StrokeList tail(begin() + difference_type(k), end());
    truncate(k);
    append(first, last);
    append(tail.begin(), tail.end());
    return {this, k};
  }
  const_iterator erase(const_iterator at) { return erase(at, at + 1); }
  const_iterator erase(const_iterator first, const_iterator last);
  // Removes every stroke the predicate holds for; the number removed. Chunks without such a
  // stroke stay shared.
  template <class Pred>
  size_type eraseIf(Pred pred) {
    size_type removed = 0;
    for (size_type c = 0; c < chunks_.size(); ++c) {
      const auto& items = *chunks_[c];
      size_type hits = 0;
      for (const Stroke& s : items) hits += pred(s) ? 1 : 0;
      if (hits == 0) continue;
      auto next = std::make_shared<std::vector<Stroke>>();
      next->reserve(items.size() - hits);
      for (const Stroke& s : items)
        if (!pred(s)) next->push_back(s);
      chunks_[c] = std::move(next);
      removed += hits;
    }
    if (removed) reindex();
    return removed;
  }

  // Whether both share their first chunk table entry by entry (equal contents may still be
  // apart); for tests and caches.
  bool sharesChunksWith(const StrokeList& other) const;
  // Whether this list begins with the very strokes of `prefix` (the same point and width
  // buffers, colour and id, not equal copies): true for a list made from `prefix` by appending,
  // false after any other change. Chunks held by both are not looked into, so for a list grown
  // at its end this costs a pointer per chunk and the strokes of one chunk.
  bool startsWith(const StrokeList& prefix) const;
  // Whether this list is `from` with one or more of its strokes taken out and nothing else
  // changed (the rest its very strokes, in order, as startsWith compares them); the indices in
  // `from` of the strokes taken out go to `removed`, ascending. Chunks held by both are not
  // looked into, so an erase costs a pointer per chunk and the strokes of the chunks it changed.
  bool removedFrom(const StrokeList& from, std::vector<size_type>& removed) const;
  size_type chunkCount() const { return chunks_.size(); }

  friend bool operator==(const StrokeList& a, const StrokeList& b);
  friend bool operator==(const StrokeList& a, const std::vector<Stroke>& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
  }

  static constexpr size_type kChunk = 64;

 private:
  using Chunk = std::vector<Stroke>;
  const Stroke& find(size_type i, size_type& hint) const;
  size_type chunkOf(size_type i) const;
  // Chunk c, copied first when another list holds it.
  Chunk& edit(size_type c);
  template <class It>
  void append(It first, It last) {
    for (; first != last; ++first) push_back(*first);
  }
  // Keeps the first n strokes.
  void truncate(size_type n);
  // Drops empty chunks and rebuilds the start table.
  void reindex();

  std::vector<std::shared_ptr<Chunk>> chunks_;
  std::vector<size_type> starts_;  // index of each chunk's first stroke
  size_type size_ = 0;
};

}  // namespace vellumor::notes
