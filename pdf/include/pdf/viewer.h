// The UI side of an open PDF: page count and sizes known at once, pictures, text and links on
// request through the worker. Call from one thread (the UI's); results arrive as futures.
#pragma once

#include <future>
#include <memory>
#include <string>
#include <vector>

#include "pdf/cancel.h"
#include "pdf/result.h"
#include "pdf/types.h"
#include "pdf/worker.h"

namespace vellumor::pdf {

class ClientDocument {
 public:
  // Opens the file on the worker. The worker must outlive the document.
  static std::future<Result<std::unique_ptr<ClientDocument>>> open(Worker& worker, std::string path,
                                                                std::string password = {});
  // Closes the document on the worker (without waiting) unless close() was awaited.
  ~ClientDocument();

  // The handle that worker jobs use with Session::document; valid until close.
  int handle() const { return handle_; }
  int pageCount() const { return static_cast<int>(sizes_.size()); }
  const std::vector<PageSize>& pageSizes() const { return sizes_; }

  std::future<Result<Bitmap>> render(int page, const RenderRequest& request,
                                     Priority priority = Priority::Visible, CancelToken cancel = {});
  std::future<Result<PageText>> text(int page, Priority priority = Priority::Neighbour);
  std::future<Result<std::vector<Link>>> links(int page, Priority priority = Priority::Neighbour);
  std::future<bool> close();

 private:
  ClientDocument(Worker& w, int handle, std::vector<PageSize> sizes)
      : worker_(&w), handle_(handle), sizes_(std::move(sizes)) {}
  Worker* worker_;
  int handle_;
  bool closed_ = false;
  std::vector<PageSize> sizes_;
};

}  // namespace vellumor::pdf
