/*
 * Writes KeyboardInfo into a Value object for a notification's user info and reads it back,
 * rejecting malformed frames. It also tells which characters each KeyboardType can type, and gives
 * a name for each type as a person would say it.
 */
#include "kit/ui/Keyboard.h"

#include "kit/ui/KeyboardKeys.h"

namespace kit {

namespace {
// Order is x, y, width, height; rectFrom reads the same order.
Value rectValue(const Rect& r) { return Value::array({r.x(), r.y(), r.width(), r.height()}); }

std::optional<Rect> rectFrom(const Value& v) {
  // Anything but an array of exactly four numbers is rejected, so a partial frame never becomes a
  // Rect.
  if (!v.is_array() || v.size() != 4) return std::nullopt;
  for (auto& n : v) {
    if (!n.is_number()) return std::nullopt;
  }
  return Rect(v[0].get<double>(), v[1].get<double>(), v[2].get<double>(), v[3].get<double>());
}
}  // namespace

Value keyboardUserInfo(const KeyboardInfo& info) {
  return Value{{"frameBegin", rectValue(info.frameBegin)},
               {"frameEnd", rectValue(info.frameEnd)},
               {"duration", info.animationDuration}};
}

std::optional<KeyboardInfo> keyboardInfo(const Notification& notification) {
  const Value& u = notification.userInfo;
  // Both frames are required; the duration is optional.
  if (!u.is_object() || !u.contains("frameBegin") || !u.contains("frameEnd")) return std::nullopt;
  auto begin = rectFrom(u["frameBegin"]);
  auto end = rectFrom(u["frameEnd"]);
  if (!begin || !end) return std::nullopt;
  // The duration stays 0 when it is missing or not a number.
  KeyboardInfo info{*begin, *end, 0};
  if (u.contains("duration") && u["duration"].is_number())
    info.animationDuration = u["duration"].get<double>();
  return info;
}

bool keyboardHasKey(KeyboardType type, std::string_view key) {
  // Checked before the type switch, so the return key counts for every type.
  if (key == "\n") return true;
  // Only a single-byte '0'–'9' is a digit; a multibyte code point never is.
  const bool digit = key.size() == 1 && key[0] >= '0' && key[0] <= '9';
  switch (type) {
    case KeyboardType::NumberPad:
      return digit;
    case KeyboardType::DecimalPad:
      return digit || key == ".";
    case KeyboardType::PhonePad:
      return digit || (key.size() == 1 && std::string_view("+*#,;").find(key[0]) != std::string_view::npos);
    case KeyboardType::ASCIICapable:
      // 0x20 through 0x7E: space through tilde; any multibyte key fails the size check.
      return key.size() == 1 && key[0] >= 0x20 && key[0] < 0x7F;
    default:
      // Other keyboard types accept every key.
      return true;
  }
}

std::string keyboardName(KeyboardType type) {
  switch (type) {
    case KeyboardType::NumberPad:
      return "the number pad";
    case KeyboardType::DecimalPad:
      return "the decimal pad";
    case KeyboardType::PhonePad:
      return "the phone pad";
    case KeyboardType::ASCIICapable:
      return "the ASCII keyboard";
    default:
      return "the keyboard";
  }
}

}  // namespace kit
