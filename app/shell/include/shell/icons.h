// Icons (glyphs of the four icon fonts), the two-tone icon, subject covers and the empty-state
// drawing.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "shell/design.h"
#include "toolkit/views.h"

namespace vellumor::shell {

enum class IconFamily { Regular, Fill, Bold, Duotone };
const char* iconFamilyName(IconFamily f);

struct Icon {
  char32_t codePoint = 0;
  IconFamily family = IconFamily::Regular;
};

// Code points of the icons the shell itself uses.
namespace glyphs {
inline constexpr char32_t kX = 0xE4F6;
inline constexpr char32_t kPencil = 0xE3B4;
inline constexpr char32_t kPen = 0xE3AA;
inline constexpr char32_t kHighlighter = 0xEC76;
inline constexpr char32_t kEraser = 0xE21E;
inline constexpr char32_t kTextAa = 0xE6EE;
inline constexpr char32_t kUndo = 0xE038;
inline constexpr char32_t kRedo = 0xE036;
inline constexpr char32_t kTrash = 0xE4A6;
inline constexpr char32_t kCopy = 0xE1CA;
inline constexpr char32_t kFolder = 0xE25A;
inline constexpr char32_t kDownload = 0xE20C;
inline constexpr char32_t kDotsVertical = 0xE208;
inline constexpr char32_t kSearch = 0xE30C;
inline constexpr char32_t kPlus = 0xE3D4;
inline constexpr char32_t kBookOpen = 0xE0E6;
inline constexpr char32_t kWarningCircle = 0xE4E2;
inline constexpr char32_t kCheckCircle = 0xE184;
}  // namespace glyphs

// One glyph centred in an exact size x size square.
class IconView : public toolkit::View {
 public:
  IconView(Icon icon, double size, Color colour);
  void setColour(Color colour);
  Icon icon() const { return icon_; }

 protected:
  toolkit::Size onLayout(const toolkit::Constraints& c) override;
  void onPaint(toolkit::Canvas& canvas) override;

 private:
  void rebuild();
  Icon icon_;
  double size_;
  Color colour_;
  toolkit::TextLayout layout_;
};

std::unique_ptr<IconView> iconView(Icon icon, double size, Color colour);

// Foreground glyph over its background layer at 20 % opacity, in one colour.
class DuoIcon : public toolkit::View {
 public:
  DuoIcon(std::pair<Icon, Icon> glyphs, Color colour, double size);

 protected:
  toolkit::Size onLayout(const toolkit::Constraints& c) override;

 private:
  double size_;
};

// The painter of a cover's line pattern and the glyph pair chosen for a name; the home screen
// provides them, these stand-ins keep the cover complete without it.
using CoverPainter = std::function<void(toolkit::Canvas&, toolkit::Size)>;
CoverPainter defaultCoverPattern(const std::string& name, Color colour);
std::pair<Icon, Icon> defaultSubjectGlyph(const std::string& name);

class SubjectCover : public toolkit::View {
 public:
  SubjectCover(std::string name, Color colour, double height = 104,
               std::unique_ptr<toolkit::View> overlay = nullptr, CoverPainter pattern = {},
               std::optional<std::pair<Icon, Icon>> glyphs = {});

 protected:
  toolkit::Size onLayout(const toolkit::Constraints& c) override;

 private:
  double height_;
};

// Three tilted sheets in a 156 x 120 box.
class EmptyIllustration : public toolkit::View {
 public:
  explicit EmptyIllustration(double size = 120);
  static std::unique_ptr<toolkit::View> sheet(Color colour, double left, double angle);

 protected:
  toolkit::Size onLayout(const toolkit::Constraints& c) override;
};

}  // namespace vellumor::shell
