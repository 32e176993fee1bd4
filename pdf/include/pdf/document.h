// The PDF document interface of the worker side. Every object here belongs to the thread that
// owns its Context (the PDF worker); none may be used from another thread. Other packages reach
// it through Worker jobs (worker.h) and get plain values back.
//
// Pages and annotations are handles that borrow their document: close (destroy) them before the
// document, and before deleting, moving or importing pages. An annotation keeps its page's state
// alive, so it may outlive the Page handle it came from.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/cancel.h"
#include "pdf/result.h"
#include "pdf/types.h"

namespace vellumor::pdf {

namespace detail {
struct ContextImpl;
struct DocumentImpl;
struct PageImpl;
struct AnnotImpl;
}  // namespace detail

class Page;
class Annotation;

// One MuPDF context, created with locks so that clones can render on other threads.
class Context {
 public:
  static Result<std::unique_ptr<Context>> create();
  ~Context();
  // A context for another thread sharing this one's resource store.
  Result<std::unique_ptr<Context>> clone() const;
  detail::ContextImpl& impl() { return *impl_; }

 private:
  Context() = default;
  std::unique_ptr<detail::ContextImpl> impl_;
};

class WorkerDocument {
 public:
  // Errors: Io (unreadable file), Format (not a PDF, damaged beyond repair), Password (missing
  // or wrong password).
  static Result<std::unique_ptr<WorkerDocument>> open(Context& ctx, const std::string& path,
                                                const std::string& password = {});
  static Result<std::unique_ptr<WorkerDocument>> openBytes(Context& ctx, std::vector<std::uint8_t> bytes,
                                                     const std::string& password = {});
  // A new document without pages.
  static Result<std::unique_ptr<WorkerDocument>> create(Context& ctx);
  ~WorkerDocument();

  int pageCount();
  Result<PageSize> pageSize(int index);
  // All page sizes at once; a page that cannot be read gets 612 x 792.
  std::vector<PageSize> pageSizes();
  Result<std::unique_ptr<Page>> loadPage(int index);
  // True when MuPDF had to rebuild the file's structure to open it. Such a document is read
  // again from its full rewrite at once (so nothing a repair rebuilt is lost on saving) and can
  // only be saved whole.
  bool wasRepaired();
  // A trial save to nowhere: fails (Format) when the document can never be written, so a caller
  // can say so before anyone writes into it. Remembers a success.
  Result<void> checkWritable();

  Result<void> deletePage(int index);
  // Moves the pages at `indices` (distinct, in range) so that they stand at `dest`, dest + 1, ...
  // in the order given.
  Result<void> movePages(std::span<const int> indices, int dest);
  // Copies pages of `src` (which may be this document) to stand from `insertAt` on; -1 appends.
  Result<void> importPages(WorkerDocument& src, std::span<const int> indices, int insertAt);
  Result<void> insertBlankPage(int at, float width, float height);

  // Embedded files of the document's EmbeddedFiles name tree, in tree order.
  int attachmentCount();
  Result<std::u16string> attachmentName(int index);
  Result<std::vector<std::uint8_t>> attachmentBytes(int index);
  // Adds an empty file of that name; returns its index. A name that is there already is an
  // error (delete the old file first).
  Result<int> addAttachment(std::u16string_view name);
  Result<void> setAttachmentBytes(int index, std::span<const std::uint8_t> bytes);
  Result<void> deleteAttachment(int index);

  // A complete new file.
  Result<std::vector<std::uint8_t>> saveToBytes();
  // The bytes that were opened followed by an incremental update with the changes. The next
  // update goes after this one, provided no Page or Annotation handle was open during the save
  // (else later updates fail with Unsupported until the file is opened again).
  Result<std::vector<std::uint8_t>> saveIncrementalToBytes();
  // Both write `path.tmp` beside `path`, flush it and rename it over `path`; on failure the old
  // file is untouched (Io).
  Result<void> saveCopy(const std::string& path);
  Result<void> saveIncremental(const std::string& path);

  detail::DocumentImpl& impl() { return *impl_; }

 private:
  WorkerDocument() = default;
  std::unique_ptr<detail::DocumentImpl> impl_;
};

class Page {
 public:
  ~Page();
  int index() const;
  int rotation();  // degrees: 0, 90, 180 or 270
  // Degrees, a multiple of 90.
  Result<void> setRotation(int degrees);
  // Size in points after rotation: the visible box (crop box within the media box).
  float width();
  float height();
  // The crop box within the media box, in PDF space; fails only for a broken page.
  Result<Rect> boundingBox();
  // The boxes as the page (or a parent) states them; none when absent.
  std::optional<Rect> mediaBox();
  std::optional<Rect> cropBox();
  Result<void> setMediaBox(const Rect& r);
  Result<void> setCropBox(const Rect& r);

  Result<Bitmap> render(const RenderRequest& request, const CancelToken* cancel = nullptr);
  Result<PageText> text();
  Result<std::vector<Link>> links();

  // Annotations in the order of the page's /Annots array.
  int annotCount();
  Result<Annotation> annot(int index);
  Result<Annotation> createAnnot(AnnotSubtype subtype);  // appended last
  Result<void> removeAnnot(int index);

  // Images drawn by the page's own content stream, in drawing order.
  Result<std::vector<PageImage>> images();
  // The image at `index` as it appears on the page (masks applied), rendered at `factor` pixels
  // per point of its bounds (at least 1 pixel each way, capped at 8192).
  Result<Bitmap> renderImage(int index, float factor);
  // Removes the image at `index` from the content stream and rewrites the page's content.
  Result<void> removeImage(int index);

  detail::PageImpl& impl() { return *impl_; }

 private:
  friend class WorkerDocument;
  Page() = default;
  std::shared_ptr<detail::PageImpl> impl_;  // shared with its annotations
};

class Annotation {
 public:
  Annotation(Annotation&&) noexcept;
  Annotation& operator=(Annotation&&) noexcept;
  ~Annotation();

  AnnotSubtype subtype();
  std::optional<Rect> rect();
  bool setRect(const Rect& r);
  // Colour type Color is /C with /CA as its alpha; InteriorColor is /IC.
  std::optional<Color> color(ColorType type);
  bool setColor(ColorType type, const Color& c);
  std::optional<Border> border();
  bool setBorder(const Border& b);
  int flags();
  bool setFlags(int flags);
  bool hasKey(std::string_view key);
  // A text value by key; "" when absent or not a text.
  std::u16string stringValue(std::string_view key);
  bool setStringValue(std::string_view key, std::u16string_view value);

  int inkListCount();
  std::vector<Point> inkListPath(int index);
  // Appends one stroke; returns its index or -1.
  int addInkStroke(std::span<const Point> points);

  // Maps the annotation's geometry through `m` (90-degree turns and shifts): its /Rect (as the
  // box around the mapped corners), ink lists and quad points; its normal appearance keeps its
  // content and box and draws through `m`. For placing content drawn upright on a rotated
  // page's visible face.
  bool transform(const Matrix& m);

  int attachmentPointCount();
  std::optional<Quad> attachmentPoints(int index);
  bool appendAttachmentPoints(const Quad& q);

  // Normal appearance from content text (UTF-16, as drawn in page space); its box is the rect.
  bool setAppearance(std::u16string_view content);
  // The normal appearance's content, none when there is none.
  std::optional<std::string> appearanceContent();
  // Draws the object into the normal appearance (after what is there) with its alpha as opacity.
  bool appendObject(const PathObject& path);
  bool appendObject(const ImageObject& image);
  // What the normal appearance draws, in order.
  std::vector<AppearanceObject> appearanceObjects();
  static bool isObjectSupportedSubtype(AnnotSubtype s);

 private:
  friend class Page;
  Annotation() = default;
  std::unique_ptr<detail::AnnotImpl> impl_;
};

// Index of the character whose box holds the point, else of the nearest box within the
// tolerances; -1 when none.
int charIndexAtPos(const PageText& text, Point p, float toleranceX, float toleranceY);
// The characters whose box centres lie in the rectangle, in text order.
std::u16string textInRect(const PageText& text, const Rect& r);

}  // namespace vellumor::pdf
