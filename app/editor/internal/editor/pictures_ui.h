// Pictures on the editor's pages: adding one from a file, and drawing them from a cache of
// decoded images (each file decoded once per editor, at most 2400 pixels wide).
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "notes/document.h"
#include "toolkit/events.h"

namespace toolkit {
class Canvas;
}

namespace vellumor::editor {

class InkPage;
class Pg;
using PgRef = std::shared_ptr<Pg>;

void attachPictures(InkPage& page);
// Asks for a picture file and places it on the target page as one undo step.
void pickPicture(InkPage& page);
// Places a picture file on the target page; problems show as a message.
void addPictureFile(InkPage& page, const std::filesystem::path& file);
// Draws a page's pictures in its units (a grey box while one is not decoded or cannot be).
void paintPictures(InkPage& page, toolkit::Canvas& canvas, const Pg& pg);
// The same for the pictures whose ids `show` accepts (all when it is empty).
void paintPictures(InkPage& page, toolkit::Canvas& canvas, const Pg& pg,
                   const std::function<bool(const std::string& id)>& show);

// Choosing, moving and resizing with the pointer, Delete and Esc. Pointer events are in
// page-area pixels and come from the pen input's routing: `pictureDown` takes a press (true)
// or declines it; the moves and lift of a taken press go to `pictureFollow`, whose lift
// answers whether the picture changed (one undo step).
void attachPictureEditing(InkPage& page);
bool pictureDown(InkPage& page, const toolkit::PointerEvent& local, bool inks);
bool pictureFollow(InkPage& page, const toolkit::PointerEvent& local);
bool pictureDragging(const InkPage& page, int pointer);
// Chooses the topmost picture under a point; false when there is none.
bool pictureTap(InkPage& page, toolkit::Point local);
// 0: no picture, 1: a picture, 2: inside the chosen one, 3: on the chosen one's handle.
int pictureSpot(const InkPage& page, toolkit::Point local);
bool pictureKey(InkPage& page, const toolkit::KeyEvent& e);
// Whether a picture is chosen, and removing it (one undo step; the file stays for undo).
bool pictureChosen(const InkPage& page);
// Makes a picture of a page the chosen one (a picture just added).
void choosePictureById(InkPage& page, const PgRef& pg, const std::string& id);
bool deleteChosenPicture(InkPage& page);
// Where a picture shows (it follows a running drag) and whether it is the chosen one.
struct PictureLook {
  notes::Rect rect;
  bool chosen = false;
};
PictureLook pictureLook(const InkPage& page, const Pg& pg, const notes::Picture& picture);

}  // namespace vellumor::editor
