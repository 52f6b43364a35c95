#include "kit/device/Pasteboard.h"

namespace kit {

Pasteboard& Pasteboard::general() {
  static Pasteboard board;
  return board;
}

void Pasteboard::setString(std::string text) {
  url_.reset();
  text_ = std::move(text);
}

// A link is readable as text as well, as pasting it into a field gives its address.
void Pasteboard::setURL(std::string url) {
  text_ = url;
  url_ = std::move(url);
}

std::optional<std::string> Pasteboard::string() const { return text_; }
std::optional<std::string> Pasteboard::url() const { return url_; }

void Pasteboard::clear() {
  text_.reset();
  url_.reset();
}

}  // namespace kit
