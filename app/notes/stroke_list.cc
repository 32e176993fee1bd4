/*
 * Keeps a long list of strokes in chunks that copies of the list can share, so an edit copies just
 * the chunks it touches. Three things must agree after each change: no chunk is empty, starts_
 * holds the index of each chunk's first stroke, and size_ is the total. Appending keeps them up to
 * date directly, while insert and erase rebuild them with reindex. The comparisons use shared
 * chunks and shared point storage to avoid reading the strokes' contents where they can.
 */
#include "notes/stroke_list.h"

#include <cassert>
#include <stdexcept>

namespace vellumor::notes {

StrokeList::StrokeList(std::vector<Stroke>&& strokes) {
  // A short list becomes one chunk without moving its strokes one by one.
  if (strokes.size() <= kChunk) {
    if (strokes.empty()) return;
    size_ = strokes.size();
    chunks_.push_back(std::make_shared<Chunk>(std::move(strokes)));
    starts_.push_back(0);
    return;
  }
  for (Stroke& s : strokes) push_back(std::move(s));
}

// With starts 0, 4, 9, index 4 gives chunk 1: the first start above 4 is 9, and the step back
// lands on the chunk that begins at 4. The list must not be empty, or the subtraction wraps
// around.
StrokeList::size_type StrokeList::chunkOf(size_type i) const {
  // The last chunk whose start is at most i.
  auto it = std::upper_bound(starts_.begin(), starts_.end(), i);
  return static_cast<size_type>(it - starts_.begin()) - 1;
}

const Stroke& StrokeList::at(size_type i) const {
  if (i >= size_) throw std::out_of_range("StrokeList::at");
  return (*this)[i];
}

// The hint is checked before use, so a stale one costs a search but never gives a wrong stroke. It
// is updated for the caller's next call.
const Stroke& StrokeList::find(size_type i, size_type& hint) const {
  assert(i < size_);
  size_type c = hint;
  if (c >= chunks_.size() || i < starts_[c] || i - starts_[c] >= chunks_[c]->size()) {
    // Iteration moves one step at a time: the next chunk is the likely one.
    if (c + 1 < chunks_.size() && i >= starts_[c + 1] && i - starts_[c + 1] < chunks_[c + 1]->size()) {
      c = c + 1;
    } else {
      c = chunkOf(i);
    }
    hint = c;
  }
  return (*chunks_[c])[i - starts_[c]];
}

// Every change to a chunk's strokes must go through here. A chunk that another list also holds is
// copied first, so that list keeps its old contents.
StrokeList::Chunk& StrokeList::edit(size_type c) {
  if (chunks_[c].use_count() != 1) chunks_[c] = std::make_shared<Chunk>(*chunks_[c]);
  return *chunks_[c];
}

void StrokeList::push_back(Stroke s) {
  if (chunks_.empty() || chunks_.back()->size() >= kChunk) {
    auto chunk = std::make_shared<Chunk>();
    chunk->reserve(kChunk);
    chunks_.push_back(std::move(chunk));
    // The new chunk starts at the size before this stroke is counted. No earlier start moves, so
    // reindex is not needed.
    starts_.push_back(size_);
  }
  edit(chunks_.size() - 1).push_back(std::move(s));
  ++size_;
}

void StrokeList::set(size_type i, Stroke s) {
  assert(i < size_);
  const size_type c = chunkOf(i);
  edit(c)[i - starts_[c]] = std::move(s);
}

StrokeList::const_iterator StrokeList::insert(const_iterator at, Stroke s) {
  const size_type k = at.index();
  assert(k <= size_);
  if (k == size_) {
    push_back(std::move(s));
    return {this, k};
  }
  // An index on a chunk border goes to the front of the later chunk.
  const size_type c = chunkOf(k);
  Chunk& chunk = edit(c);
  chunk.insert(chunk.begin() + difference_type(k - starts_[c]), std::move(s));
  ++size_;
  // At exactly twice kChunk the split leaves two chunks of kChunk. The reference to the lower one
  // is not used once chunks_ has been changed.
  if (chunk.size() >= 2 * kChunk) {
    // Split a chunk grown by insertions, so no chunk copy gets long.
    auto upper = std::make_shared<Chunk>(chunk.begin() + difference_type(kChunk), chunk.end());
    chunk.erase(chunk.begin() + difference_type(kChunk), chunk.end());
    chunks_.insert(chunks_.begin() + difference_type(c) + 1, std::move(upper));
  }
  reindex();
  return {this, k};
}

StrokeList::const_iterator StrokeList::erase(const_iterator first, const_iterator last) {
  const size_type a = first.index(), b = last.index();
  assert(a <= b && b <= size_);
  if (a == b) return {this, a};
  // The start table keeps the old starts until reindex(), so each chunk's overlap with [a, b)
  // is found from them.
  for (size_type c = chunkOf(a); c < chunks_.size() && starts_[c] < b; ++c) {
    const size_type start = starts_[c], count = chunks_[c]->size();
    const size_type lo = std::max(a, start) - start, hi = std::min(b, start + count) - start;
    if (lo == 0 && hi == count) {
      // A fresh empty chunk avoids copying a shared one just to clear it. It holds its place until
      // reindex, so chunks_ and starts_ stay lined up during the loop.
      chunks_[c] = std::make_shared<Chunk>();
    } else {
      Chunk& chunk = edit(c);
      chunk.erase(chunk.begin() + difference_type(lo), chunk.begin() + difference_type(hi));
    }
  }
  reindex();
  return {this, a};
}

void StrokeList::truncate(size_type n) {
  if (n >= size_) return;
  erase(begin() + difference_type(n), end());
}

void StrokeList::reindex() {
  std::erase_if(chunks_, [](const std::shared_ptr<Chunk>& c) { return c->empty(); });
  starts_.resize(chunks_.size());
  size_type at = 0;
  for (size_type c = 0; c < chunks_.size(); ++c) {
    starts_[c] = at;
    at += chunks_[c]->size();
  }
  size_ = at;
}

// Two empty lists give false, as they have no chunk to share; operator== then settles them by
// comparing elements.
bool StrokeList::sharesChunksWith(const StrokeList& other) const {
  if (chunks_.size() != other.chunks_.size() || chunks_.empty()) return false;
  for (size_type c = 0; c < chunks_.size(); ++c)
    if (chunks_[c] != other.chunks_[c]) return false;
  return true;
}

// True is certain, but false can also mean that equal strokes sit in different chunks or in
// separate storage.
bool StrokeList::startsWith(const StrokeList& prefix) const {
  if (prefix.chunks_.empty()) return true;
  if (prefix.size_ > size_ || prefix.chunks_.size() > chunks_.size()) return false;
  const size_type last = prefix.chunks_.size() - 1;
  // Earlier chunks are shared unchanged by an append; only the prefix's last chunk may have
  // been copied to take new strokes.
  for (size_type c = 0; c < last; ++c)
    if (chunks_[c] != prefix.chunks_[c]) return false;
  if (chunks_[last] == prefix.chunks_[last]) return true;
  const Chunk& mine = *chunks_[last];
  const Chunk& theirs = *prefix.chunks_[last];
  if (starts_[last] != prefix.starts_[last] || mine.size() < theirs.size()) return false;
  for (size_type i = 0; i < theirs.size(); ++i) {
    const Stroke& a = mine[i];
    const Stroke& b = theirs[i];
    // Storage is compared, not values. Empty lists are accepted apart, whether or not they share
    // anything.
    const bool points = a.points.sharesWith(b.points) || (a.points.empty() && b.points.empty());
    const bool widths = a.widths.sharesWith(b.widths) || (a.widths.empty() && b.widths.empty());
    if (!points || !widths || a.color != b.color || a.id != b.id) return false;
  }
  return true;
}

// Fills `removed` with rising indices into `from`. If `from` is A B C D and this list is A C, B is
// passed over on the way to C and D is left at the end, giving 1 and 3. Use `removed` only when
// the result is true, since an early false can leave part of it filled.
bool StrokeList::removedFrom(const StrokeList& from, std::vector<size_type>& removed) const {
  removed.clear();
  if (size_ >= from.size_) return false;
  auto same = [](const Stroke& a, const Stroke& b) {
    const bool points = a.points.sharesWith(b.points) || (a.points.empty() && b.points.empty());
    const bool widths = a.widths.sharesWith(b.widths) || (a.widths.empty() && b.widths.empty());
    return points && widths && a.color == b.color && a.id == b.id;
  };
  // Walked side by side: a stroke of `from` that is not the next one here was taken out.
  size_type oc = 0, oi = 0;  // chunk and place in `from`
  for (size_type c = 0; c < chunks_.size(); ++c) {
    const Chunk& mine = *chunks_[c];
    // A shared chunk can be skipped whole only when `from` also stands at the start of it.
    if (oi == 0 && oc < from.chunks_.size() && chunks_[c] == from.chunks_[oc]) {
      ++oc;
      continue;
    }
    for (const Stroke& s : mine) {
      for (;;) {
        if (oc >= from.chunks_.size()) return false;  // a stroke `from` does not hold
        const Chunk& theirs = *from.chunks_[oc];
        const bool hit = same(theirs[oi], s);
        if (!hit) removed.push_back(from.starts_[oc] + oi);
        if (++oi == theirs.size()) {
          ++oc;
          oi = 0;
        }
        if (hit) break;
      }
    }
  }
  // What is left of `from` after the last match was removed as well.
  for (; oc < from.chunks_.size(); ++oc, oi = 0)
    for (; oi < from.chunks_[oc]->size(); ++oi) removed.push_back(from.starts_[oc] + oi);
  if (removed.size() + size_ != from.size_) {
    removed.clear();
    return false;
  }
  return true;
}

bool operator==(const StrokeList& a, const StrokeList& b) {
  if (a.size_ != b.size_) return false;
  if (a.sharesChunksWith(b)) return true;
  return std::equal(a.begin(), a.end(), b.begin());
}

}  // namespace vellumor::notes
