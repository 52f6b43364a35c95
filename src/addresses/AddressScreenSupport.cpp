#include "addresses/AddressScreenSupport.h"

#include "kit/foundation/Localized.h"
#include "kit/net/TextEncoding.h"
#include "kit/ui/Toast.h"

namespace kestrova::addressui {

namespace {
constexpr double kKeyboardHeight = 216;
}

size_t gb18030Length(std::string_view utf8) {
  auto bytes = kit::encodeText(utf8, kit::TextEncoding::kGB18030);
  // Every Unicode character has a GB18030 form; a text that is not even UTF-8 counts by its bytes.
  return bytes ? bytes->size() : utf8.size();
}

size_t utf16Length(std::string_view utf8) {
  size_t units = 0;
  for (size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if ((c & 0xC0) == 0x80) continue;
    units += c >= 0xF0 ? 2 : 1;
  }
  return units;
}

std::string removingSpaces(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c != ' ') out.push_back(c);
  }
  return out;
}

void toast(const std::string& text, double seconds) {
  kit::Toast::show(text, seconds, kit::ToastPosition::Center);
}

void noNetworkToast() { toast(kit::localizedString("no_network_string"), kOutcomeToast); }

std::shared_ptr<kit::View> hairline(double x, double y, double width) {
  auto line = std::make_shared<kit::View>(kit::Rect(x, y, width, 0.5));
  line->setBackgroundColor(grey(200));
  line->setUserInteractionEnabled(false);
  return line;
}

std::shared_ptr<kit::Label> rowTitle(const kit::Rect& frame, const std::string& text) {
  auto label = std::make_shared<kit::Label>(frame);
  label->setFont(kit::Font::boldSystem(15));
  label->setTextColor(grey(102));
  label->setBackgroundColor(kit::Color::white());
  label->setText(text);
  return label;
}

std::shared_ptr<kit::Button> redButton(const kit::Rect& frame, const std::string& title) {
  auto button = std::make_shared<kit::Button>(frame);
  button->setTitle(title);
  button->setTitleColor(kit::Color::white());
  button->setBackgroundColor(kRed);
  button->setCornerRadius(4);
  return button;
}

std::shared_ptr<kit::Button> plainButton(const kit::Rect& frame, const std::string& title,
                                         const kit::Color& titleColor) {
  auto button = std::make_shared<kit::Button>(frame);
  button->setTitle(title);
  button->setTitleColor(titleColor);
  button->setBackgroundColor(kit::Color::white());
  button->setBorderWidth(0.5);
  button->setBorderColor(grey(200));
  button->setCornerRadius(4);
  return button;
}

void setButtonState(kit::Button* button, bool enabled) {
  if (!button) return;
  button->setEnabled(enabled);
  button->setAlpha(enabled ? 1.0 : 0.3);
}

std::shared_ptr<kit::Toolbar> keyboardToolbar(double width, std::function<void()> finish) {
  auto toolbar = std::make_shared<kit::Toolbar>(kit::Rect(0, 0, width, kit::Toolbar::kHeight));
  auto cancel = kit::BarButtonItem::withTitle("取消", kit::BarButtonItem::Style::Plain,
                                              [finish](kit::BarButtonItem&) { finish(); });
  cancel->setTintColor(grey(102));
  auto done = kit::BarButtonItem::withTitle("完成", kit::BarButtonItem::Style::Plain,
                                            [finish](kit::BarButtonItem&) { finish(); });
  done->setTintColor(kBlueTint);
  toolbar->setItems({cancel, kit::BarButtonItem::flexibleSpace(), done});
  return toolbar;
}

kit::Rect keyboardToolbarFrame(const kit::View& host) {
  const kit::Rect bounds = host.bounds();
  return kit::Rect(0, bounds.height() - kKeyboardHeight - kit::Toolbar::kHeight, bounds.width(),
                   kit::Toolbar::kHeight);
}

}  // namespace kestrova::addressui
