// The editor's features, held by the editor by member. Most of them are views (they paint, take
// pointers or keep the focus) and so live among the editor's children; the member is where the
// editor and the other features find them.
#pragma once

#include <memory>

#include "shell/ds_popup_host.h"
#include "toolkit/view.h"

namespace vellumor::editor {
class InkPage;
}

namespace vellumor::editor::detail {

class BoxEditor;
class DotsState;
class PageTextEditor;
class PdfTextOverlay;
class PictureEditor;
class PictureStore;
class ScreenChrome;
class SnipLayer;
class TitleEditor;

// A feature view among the editor's children. A view that left the editor (a layer that closed
// itself, children dropped wholesale) no longer counts: it is compared by address only.
template <class T>
class Child {
 public:
  T* get(const toolkit::View& owner) const {
    if (view_)
      for (const auto& ch : owner.children())
        if (ch.get() == view_) return view_;
    return nullptr;
  }
  void set(T* view) { view_ = view; }

 private:
  T* view_ = nullptr;
};

struct Features {
  explicit Features(InkPage& page);
  // The one popup (the panels and menus over the pages); the bars stay live under it.
  shell::DsPopupHost popups;
  Child<ScreenChrome> screen;
  // Held state of features that draw nothing of their own.
  std::shared_ptr<DotsState> dots;
  std::shared_ptr<PictureStore> pictures;
  Child<PictureEditor> pictureEditor;
  Child<PdfTextOverlay> pdfText;
  Child<PageTextEditor> pageText;
  Child<BoxEditor> boxes;
  Child<TitleEditor> title;
  Child<SnipLayer> snip;
};

}  // namespace vellumor::editor::detail
