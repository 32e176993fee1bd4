// Reading one page of the desktop notes program for import: title, text blocks as styled text
// with their place and size, pictures, handwriting, attached files, and a count of what did not
// come over. Reads only; the writer turns the result into a note.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"
#include "onenote/isf.h"
#include "rich/rich.h"

namespace vellumor::onenote {

// Left, top, right, bottom in points.
struct OneNoteRect {
  double left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const OneNoteRect&) const = default;
};

struct OneNoteText {
  double fontPt = 11;
  OneNoteRect rect;
  rich::Styled text;
};

struct OneNotePicture {
  std::vector<std::uint8_t> bytes;
  std::string ext;  // [a-z0-9]{1,5}, else "png"
  bool printout = false;
  OneNoteRect rect;
};

struct OneNoteAttachment {
  std::optional<std::string> cache;  // the program's path of its cached copy
  std::string name;
};

// Keys of `problems`.
inline constexpr std::string_view kProblemPicture = "picture OneNote has not downloaded";
inline constexpr std::string_view kProblemDrawing = "drawing";
inline constexpr std::string_view kProblemMedia = "audio or video";
inline constexpr std::string_view kProblemAttachment = "attached file";
inline constexpr std::string_view kProblemHandwriting = "handwriting in a text block";

struct OneNotePage {
  std::string title;
  bool titled = true;  // false: the title was made from the page name
  std::vector<OneNoteText> texts;
  std::vector<OneNotePicture> pictures;
  std::vector<OneNoteAttachment> attachments;
  std::vector<IsfStroke> strokes;
  std::vector<std::pair<std::string, int>> problems;  // in insertion order

  int problem(std::string_view key) const;
  void addProblem(std::string_view key, int n = 1);
};

// The page of its content XML; a Format error only when the XML itself cannot be read.
base::Result<OneNotePage> readOneNotePage(std::string_view xml);

// A short title from a page name: its first sentence of 12 to 60 characters, the name itself
// when it is at most 60 characters, else a cut at a word with "…"; "OneNote page" when empty.
std::string shortName(std::string_view name);
// HTML-like text without tags and references, line feeds as spaces, trimmed.
std::string plainText(std::string_view html);
// The point size of "font-size:<n>pt" in a style text.
std::optional<double> styleSize(std::string_view style);

}  // namespace vellumor::onenote
