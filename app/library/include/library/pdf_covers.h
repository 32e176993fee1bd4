// Covers of PDF notes: the first page (or any page) of a PDF rendered 480 px wide on white,
// one render at a time through the PDF pages service, kept in a cache keyed by path, page and
// the file's modification time (so a changed PDF renders afresh). The cache keeps the most
// recently used covers up to a byte budget.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "toolkit/canvas.h"
#include "toolkit/view.h"

namespace vellumor::notes {
class PdfPages;
}  // namespace vellumor::notes

namespace vellumor::library {

class PdfCovers {
 public:
  static constexpr int kWidth = 480;
  static constexpr std::size_t kDefaultBudget = 200u << 20;

  explicit PdfCovers(notes::PdfPages& pages, std::size_t budgetBytes = kDefaultBudget);
  ~PdfCovers();

  // "<path>#<page>#<modified ms>", the time 0 when the file is missing.
  static std::string key(const std::filesystem::path& pdf, int page);
  // A hit counts as a use.
  std::optional<toolkit::Image> cached(const std::string& key);
  // Queues a render of the page; when its turn comes and `wanted` says no, it costs nothing.
  // `done` runs on the UI thread with the image, or nothing when the PDF could not be drawn.
  void request(std::string key, std::filesystem::path pdf, int page, std::function<bool()> wanted,
               std::function<void(std::optional<toolkit::Image>)> done);

  int renders() const { return renders_; }
  std::size_t bytes() const { return bytes_; }
  std::size_t entries() const { return index_.size(); }
  std::size_t queued() const { return queue_.size() + (busy_ ? 1 : 0); }

 private:
  struct Job {
    std::string key;
    std::filesystem::path pdf;
    int page = 0;
    std::function<bool()> wanted;
    std::function<void(std::optional<toolkit::Image>)> done;
  };
  void pump();
  void finish(Job& job, std::optional<toolkit::Image> image);
  void store(const std::string& key, const toolkit::Image& image, std::size_t bytes);

  notes::PdfPages& pages_;
  std::size_t budget_;
  std::size_t bytes_ = 0;
  int renders_ = 0;
  bool busy_ = false;
  std::deque<Job> queue_;
  struct Entry {
    std::string key;
    toolkit::Image image;
    std::size_t bytes = 0;
  };
  std::list<Entry> lru_;  // most recent first
  std::unordered_map<std::string, std::list<Entry>::iterator> index_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Shows a PDF cover: nothing until its image exists, then the image scaled to cover the box,
// aligned at its top centre, on white. It keeps the key it made while it is shown.
class PdfCoverView : public toolkit::View {
 public:
  PdfCoverView(PdfCovers& covers, const std::filesystem::path& pdf, int page);
  ~PdfCoverView() override;
  bool hasImage() const { return !image_.isNull(); }
  const std::string& key() const { return key_; }

 protected:
  toolkit::Size onLayout(const toolkit::Constraints& c) override;
  void onPaint(toolkit::Canvas& canvas) override;

 private:
  std::string key_;
  toolkit::Image image_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vellumor::library
