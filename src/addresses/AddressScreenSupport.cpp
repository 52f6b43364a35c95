/*
 * Helpers shared by the address screens: text length counts, toasts, factories that give form
 * views and buttons the common fonts and colours, keyboard handling for a scrolling form, and the
 * checks and alert run before a request. The keyboard helpers work as a set. makeRoomForKeyboard
 * grows the form's content once, scrollAboveKeyboard moves the edited view into the space above a
 * keyboard taken as 216 points, and restoreAfterKeyboard shrinks the content back and scrolls to
 * the top. No helper keeps state between calls.
 */
#include "addresses/AddressScreenSupport.h"

#include "api/CheckNetwork.h"
#include "kit/foundation/Localized.h"
#include "kit/net/TextEncoding.h"
#include "kit/ui/Toast.h"
#include "ui/KTAlertView.h"

namespace kestrova::addressui {

namespace {
// A fixed height for the keyboard, not a measured one; the toolbar and scroll placement both rely
// on it.
constexpr double kKeyboardHeight = 216;
}

// Counts the bytes of the GB18030 form, so an ASCII letter counts 1 and a common Chinese character
// 2.
size_t gb18030Length(std::string_view utf8) {
  auto bytes = kit::encodeText(utf8, kit::TextEncoding::kGB18030);
  // Every Unicode character has a GB18030 form; a text that is not even UTF-8 counts by its bytes.
  return bytes ? bytes->size() : utf8.size();
}

// Counts UTF-16 code units: continuation bytes (10xxxxxx) are skipped, and a lead byte of 0xF0 or
// more starts a four-byte character that needs a surrogate pair, so "a中😀" gives 1 + 1 + 2 = 4.
size_t utf16Length(std::string_view utf8) {
  size_t units = 0;
  for (size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if ((c & 0xC0) == 0x80) continue;
    units += c >= 0xF0 ? 2 : 1;
  }
  return units;
}

// Removes only the ASCII space, so tabs and full-width spaces stay.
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
  // A half-point grey line that ignores touches, so taps reach the views beneath it.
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

// A null button is ignored; a disabled one is drawn at 30% alpha.
void setButtonState(kit::Button* button, bool enabled) {
  if (!button) return;
  button->setEnabled(enabled);
  button->setAlpha(enabled ? 1.0 : 0.3);
}

// Both items call the same finish callback, so 取消 and 完成 act the same way.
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

// Places the toolbar just above a 216-point keyboard at the host's bottom: on a 568-point host its
// top is 568 − 216 − Toolbar::kHeight.
kit::Rect keyboardToolbarFrame(const kit::View& host) {
  const kit::Rect bounds = host.bounds();
  return kit::Rect(0, bounds.height() - kKeyboardHeight - kit::Toolbar::kHeight, bounds.width(),
                   kit::Toolbar::kHeight);
}

// A white ground of kFormHeight holds five titled rows of kRowHeight; each line is inset 15 points
// except the last row's, which spans the width and sits at kLastRowHeight.
void addFormRows(kit::View& into, double top, double width, const std::array<const char*, 5>& titles) {
  auto ground = std::make_shared<kit::View>(kit::Rect(0, top, width, kFormHeight));
  ground->setBackgroundColor(kit::Color::white());
  into.addSubview(ground);
  into.addSubview(hairline(0, top, width));
  for (int row = 0; row < 5; ++row) {
    const double rowTop = top + row * kRowHeight;
    const bool last = row == 4;
    into.addSubview(rowTitle(kit::Rect(15, rowTop + 14, 100, 15), titles[static_cast<size_t>(row)]));
    const double lineY = rowTop + (last ? kLastRowHeight : kRowHeight) - 0.5;
    into.addSubview(hairline(last ? 0 : 15, lineY, last ? width : width - 15));
  }
}

std::shared_ptr<kit::TextField> formField(const kit::Rect& frame, const std::string& placeholder,
                                          kit::KeyboardType keyboard,
                                          std::weak_ptr<kit::TextFieldDelegate> delegate) {
  auto field = std::make_shared<kit::TextField>(frame);
  field->setBorderStyle(kit::TextBorderStyle::None);
  field->setTextColor(kTextColor);
  field->setFont(kit::Font::system(15));
  field->setReturnKeyType(kit::ReturnKeyType::Done);
  field->setKeyboardType(keyboard);
  field->setPlaceholder(placeholder);
  field->setPlaceholderColor(kPlaceholderColor);
  field->setDelegate(std::move(delegate));
  return field;
}

std::shared_ptr<kit::TextView> formTextView(double top, double width, const std::string& placeholder,
                                            std::weak_ptr<kit::TextViewDelegate> delegate) {
  // Sits in the fifth row, right of the 117-point title column, with a 10-point right margin.
  auto textView = std::make_shared<kit::TextView>(kit::Rect(117, top + 4 * kRowHeight + 6, width - 127, 45));
  textView->setBackgroundColor(kit::Color::white());
  textView->setFont(kit::Font::system(15));
  textView->setTextColor(kTextColor);
  textView->setPlaceholder(placeholder);
  textView->setPlaceholderColor(kPlaceholderColor);
  textView->setDelegate(std::move(delegate));
  return textView;
}

std::shared_ptr<kit::ImageView> disclosureArrow(double width, const kit::Rect& label) {
  // Centred vertically on the label: a label at y 100 and 44 high puts the 10-point arrow at 117.
  auto arrow =
      std::make_shared<kit::ImageView>(kit::Rect(width - 17.5, label.y() + (label.height() - 10) / 2, 5.5, 10));
  arrow->setImage(std::make_shared<const kit::Image>(kit::Image::named(kDisclosureImage)));
  return arrow;
}

std::shared_ptr<kit::TableView> plainTable(const kit::Rect& frame,
                                           std::weak_ptr<kit::TableViewDataSource> dataSource,
                                           std::weak_ptr<kit::TableViewDelegate> delegate) {
  auto table = std::make_shared<kit::TableView>(frame);
  table->setSeparatorStyle(kit::TableViewSeparatorStyle::None);
  table->setBackgroundColor(kit::Color::clear());
  table->setDataSource(std::move(dataSource));
  table->setDelegate(std::move(delegate));
  return table;
}

void beginTextViewEditing(kit::TextView& textView, kit::Toolbar& toolbar, kit::View& host) {
  textView.setTextColor(kTextColor);
  toolbar.setFrame(keyboardToolbarFrame(host));
  host.addSubview(toolbar.shared_from_this());
}

void makeRoomForKeyboard(kit::ScrollView& form, const kit::View& host) {
  const kit::Size size = form.contentSize();
  // Grows only while the content height equals the form height, so a second call before
  // restoreAfterKeyboard does nothing; hosts under 568 points get 140 extra, others 70 (480
  // becomes 620).
  if (size.height != form.bounds().height()) return;
  const double extra = host.bounds().height() < 568 ? 140 : 70;
  form.setContentSize(kit::Size{size.width, size.height + extra});
}

void scrollAboveKeyboard(kit::ScrollView& form, kit::View& host, double navBarHeight, kit::View& edited) {
  // Example: a 64-point bar and a 504-point form give a visible middle of 64 + (504 − 216) / 2 =
  // 208; an edited view centred at 300 in host coordinates scrolls the form down 92, and one at or
  // above 208 leaves it still.
  const double visibleMiddle = navBarHeight + (form.bounds().height() - kKeyboardHeight) / 2;
  const kit::Rect inHost = edited.convertRectTo(edited.bounds(), &host);
  const double middle = inHost.y() + inHost.height() / 2;
  if (middle <= visibleMiddle) return;
  kit::Point offset = form.contentOffset();
  offset.y += middle - visibleMiddle;
  form.setContentOffset(offset, true);
}

void restoreAfterKeyboard(kit::ScrollView& form) {
  const kit::Size size = form.contentSize();
  // Shrinks the content only if it had grown, but always scrolls back to the top with animation.
  if (size.height > form.bounds().height()) {
    form.setContentSize(kit::Size{size.width, form.bounds().height()});
  }
  form.setContentOffset(kit::Point{0, 0}, true);
}

bool networkAvailable() {
  // Shows the no-network toast before refusing.
  if (CheckNetwork::checkNetWorkIsOk()) return true;
  noNetworkToast();
  return false;
}

// True only with no problem and a working network; a problem is shown as a kCheckToast toast and
// stops the request before the network check.
bool readyToSend(const std::optional<std::string>& problem) {
  if (problem) {
    toast(*problem, kCheckToast);
    return false;
  }
  return networkAvailable();
}

std::shared_ptr<kit::AlertView> showConfirmAlert(kit::Asker asker, const std::string& message,
                                                 const std::string& confirm,
                                                 std::weak_ptr<kit::AlertViewDelegate> delegate, int tag) {
  // One cancel button 取消 and one confirm button; the tag lets a shared delegate tell the alerts
  // apart, and the alert is returned so the caller can keep it.
  auto alert = std::make_shared<KTAlertView>(std::move(asker), kit::localizedString("alert_title"), message,
                                             std::move(delegate), "取消", std::vector<std::string>{confirm});
  alert->setTag(tag);
  alert->show();
  return alert;
}

}  // namespace kestrova::addressui
