#pragma once
// The general pasteboard: one process-wide slot holding the last copied text or link.

#include <optional>
#include <string>

namespace kit {

class Pasteboard {
 public:
  static Pasteboard& general();

  void setString(std::string text);
  void setURL(std::string url);
  std::optional<std::string> string() const;
  std::optional<std::string> url() const;
  void clear();

 private:
  std::optional<std::string> text_;
  std::optional<std::string> url_;
};

}  // namespace kit
