/*
 * Turns calls on a client-side document into jobs for a worker's session and hands back futures
 * for their results. Opening yields an object holding the worker, the session's handle and the
 * page sizes. Later requests carry that handle into the job, which looks the document up and loads
 * the page there. Closing sends the handle through the same worker.
 */
#include "pdf/viewer.h"

namespace vellumor::pdf {

std::future<Result<std::unique_ptr<ClientDocument>>> ClientDocument::open(Worker& worker, std::string path,
                                                                     std::string password) {
  // The document keeps this plain pointer, so the worker must outlive every document opened on it.
  Worker* w = &worker;
  return worker.submit(Priority::Visible, [w, path, password](Session& s) -> Result<std::unique_ptr<ClientDocument>> {
    auto h = s.open(path, password);
    if (!h) return propagate(h);
    std::vector<PageSize> sizes = s.document(*h)->pageSizes();
    return std::unique_ptr<ClientDocument>(new ClientDocument(*w, *h, std::move(sizes)));
  });
}

ClientDocument::~ClientDocument() {
  if (!closed_) (void)close();
}

namespace {
Result<std::unique_ptr<Page>> pageOf(Session& s, int handle, int index) {
  WorkerDocument* d = s.document(handle);
  if (!d) return fail(ErrorKind::Internal, "The PDF is not open.");
  return d->loadPage(index);
}
}  // namespace

std::future<Result<Bitmap>> ClientDocument::render(int page, const RenderRequest& request, Priority priority,
                                                CancelToken cancel) {
  // The job captures a copy of the handle instead of `this`, so the client object may be destroyed
  // while the job still waits.
  int h = handle_;
  return worker_->submit(
      priority,
      [h, page, request, cancel](Session& s) -> Result<Bitmap> {
        auto p = pageOf(s, h, page);
        if (!p) return propagate(p);
        return (*p)->render(request, &cancel);
      },
      cancel);
}

std::future<Result<PageText>> ClientDocument::text(int page, Priority priority) {
  int h = handle_;
  return worker_->submit(priority, [h, page](Session& s) -> Result<PageText> {
    auto p = pageOf(s, h, page);
    if (!p) return propagate(p);
    return (*p)->text();
  });
}

std::future<Result<std::vector<Link>>> ClientDocument::links(int page, Priority priority) {
  int h = handle_;
  return worker_->submit(priority, [h, page](Session& s) -> Result<std::vector<Link>> {
    auto p = pageOf(s, h, page);
    if (!p) return propagate(p);
    return (*p)->links();
  });
}

std::future<bool> ClientDocument::close() {
  // Set before the job is submitted, so that the destructor does not ask for a second close.
  closed_ = true;
  int h = handle_;
  // Export priority: closes after the jobs already asked for this document.
  return worker_->submit(Priority::Export, [h](Session& s) { return s.close(h); });
}

}  // namespace vellumor::pdf
