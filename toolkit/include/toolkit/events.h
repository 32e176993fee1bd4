// Input events as hosts deliver them. Positions are logical pixels in the receiver's coordinates
// (the host gives root coordinates; the view tree maps them into each view).
#pragma once

#include <cstdint>
#include <string>

#include "toolkit/geometry.h"

namespace toolkit {

// Modifier bits; hosts translate their own masks into these.
enum Modifier : uint32_t {
  kShift = 1u << 0,
  kControl = 1u << 1,
  kAlt = 1u << 2,
  kSuper = 1u << 3,
  kCapsLock = 1u << 4,
};

// Mouse button bits in PointerEvent::buttons; `button` holds the number that changed (1, 2, 3).
enum Button : uint32_t {
  kPrimaryButton = 1u << 0,
  kMiddleButton = 1u << 1,
  kSecondaryButton = 1u << 2,
  kBackButton = 1u << 3,
  kForwardButton = 1u << 4,
};

enum class PointerKind { Mouse, Touch, Stylus, Eraser };
enum class PointerPhase { Down, Move, Up, Hover, Cancel, Leave };

struct PointerEvent {
  PointerKind kind = PointerKind::Mouse;
  PointerPhase phase = PointerPhase::Hover;
  Point position;
  int pointerId = 0;          // touch sequence or device; mouse is 0
  uint32_t buttons = 0;       // Button bits held after this event
  int button = 0;             // the button pressed or released (1 primary, 2 middle, 3 secondary)
  int clickCount = 1;         // 2 for double click, 3 for triple
  double pressure = 1.0;      // 0..1; 1 when the device gives none
  bool hasPressure = false;   // the device reports pressure over a real range
  double tiltX = 0, tiltY = 0;  // degrees, -90..90
  uint32_t modifiers = 0;
  double timeSeconds = 0;
};

// Key symbols are X keysyms, the values GDK's keyvals carry.
namespace keys {
inline constexpr uint32_t kBackSpace = 0xff08;
inline constexpr uint32_t kTab = 0xff09;
inline constexpr uint32_t kLeftTab = 0xfe20;  // Shift+Tab under X
inline constexpr uint32_t kReturn = 0xff0d;
inline constexpr uint32_t kEscape = 0xff1b;
inline constexpr uint32_t kDelete = 0xffff;
inline constexpr uint32_t kHome = 0xff50;
inline constexpr uint32_t kLeft = 0xff51;
inline constexpr uint32_t kUp = 0xff52;
inline constexpr uint32_t kRight = 0xff53;
inline constexpr uint32_t kDown = 0xff54;
inline constexpr uint32_t kPageUp = 0xff55;
inline constexpr uint32_t kPageDown = 0xff56;
inline constexpr uint32_t kEnd = 0xff57;
inline constexpr uint32_t kInsert = 0xff63;
inline constexpr uint32_t kKpEnter = 0xff8d;
inline constexpr uint32_t kF1 = 0xffbe;
inline constexpr uint32_t kSpace = 0x020;
}  // namespace keys

enum class KeyPhase { Down, Up };

struct KeyEvent {
  KeyPhase phase = KeyPhase::Down;
  uint32_t keyval = 0;   // X keysym; letters arrive lower case unless Shift changed them
  uint32_t keycode = 0;  // hardware position (X keycode: evdev code + 8), 0 when unknown
  std::string text;      // UTF-8 text the key produces, empty for control keys
  uint32_t modifiers = 0;
  bool repeat = false;   // auto-repeat of a held key
  double timeSeconds = 0;
};

struct ScrollEvent {
  Point position;
  // Wheel notches (discrete) or touch-pad motion in the same unit (smooth); +y scrolls down.
  double deltaX = 0, deltaY = 0;
  bool smooth = false;
  bool isStop = false;   // touch-pad fingers lifted, kinetic scrolling may start
  uint32_t modifiers = 0;
  double timeSeconds = 0;
};

enum class GestureKind { Pinch, Swipe };
enum class GesturePhase { Begin, Update, End, Cancel };

struct GestureEvent {
  GestureKind kind = GestureKind::Pinch;
  GesturePhase phase = GesturePhase::Begin;
  Point position;        // focus point
  double scale = 1.0;    // pinch: scale since Begin
  double angleDelta = 0; // pinch: radians since the previous event
  Point delta;           // swipe / pinch pan since the previous event
  int fingers = 2;
  double timeSeconds = 0;
};

enum class TextInputKind {
  Commit,        // text to insert at the caret
  Preedit,       // composing text shown at the caret, not yet in the document
  PreeditEnd,    // composition finished or cancelled
  DeleteSurrounding,
};

struct TextInputEvent {
  TextInputKind kind = TextInputKind::Commit;
  std::string text;      // UTF-8
  int cursor = 0;        // Preedit: caret inside text, in code points (as input methods give it)
  int deleteOffset = 0;  // DeleteSurrounding: code points from the caret (negative = before)
  int deleteCount = 0;
};

enum class Cursor {
  Inherit,   // use the parent's cursor
  Default,
  Pointer,   // hand over links and buttons
  Text,
  Crosshair,
  Move,
  Grab,
  Grabbing,
  ResizeEW,
  ResizeNS,
  ResizeNWSE,
  ResizeNESW,
  NotAllowed,
  Wait,
  None,      // hidden, e.g. while drawing with a stylus
};

}  // namespace toolkit
