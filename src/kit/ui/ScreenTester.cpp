#include "kit/ui/ScreenTester.h"

#include <cmath>
#include <cstdio>
#include <sstream>

#include "kit/dispatch/Dispatch.h"
#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "kit/ui/TextField.h"
#include "kit/ui/TextView.h"

namespace kit {

namespace {

// The text a view shows itself, and whether its own subviews' texts belong to it instead.
std::optional<std::string> shownText(const View& view) {
  if (auto* button = dynamic_cast<const Button*>(&view)) {
    const std::string title = button->currentTitle();
    return title.empty() ? std::nullopt : std::optional<std::string>(title);
  }
  if (auto* label = dynamic_cast<const Label*>(&view)) {
    return label->text().empty() ? std::nullopt : std::optional<std::string>(label->text());
  }
  if (auto* field = dynamic_cast<const TextField*>(&view)) {
    const std::string text = field->text().empty() ? field->placeholder() : field->displayText();
    return text.empty() ? std::nullopt : std::optional<std::string>(text);
  }
  if (auto* textView = dynamic_cast<const TextView*>(&view)) {
    const std::string& text = textView->text().empty() ? textView->placeholder() : textView->text();
    return text.empty() ? std::nullopt : std::optional<std::string>(text);
  }
  return std::nullopt;
}

bool matches(const View& view, const std::string& text) {
  if (auto* field = dynamic_cast<const TextField*>(&view)) {
    return field->displayText() == text ||
           (!text.empty() && field->placeholder() == text && field->text().empty()) ||
           (field->text() == text && !field->isSecureTextEntry());
  }
  if (auto* textView = dynamic_cast<const TextView*>(&view)) {
    return textView->text() == text || (textView->text().empty() && textView->placeholder() == text);
  }
  auto shown = shownText(view);
  return shown && *shown == text;
}

std::string escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace

ScreenTester::ScreenTester(std::shared_ptr<Window> window) : window_(std::move(window)) {}

std::shared_ptr<Window> ScreenTester::window() const { return window_ ? window_ : Window::keyWindow(); }

bool ScreenTester::isVisible(const View& view, Rect* visible) const {
  auto w = window();
  if (!w || view.window() != w.get()) return false;
  Rect clip = w->bounds();
  std::vector<const View*> chain;
  for (const View* v = &view; v; v = v->superview()) chain.push_back(v);
  for (const View* v : chain) {
    if (v->isHidden() || v->alpha() <= 0.01) return false;
  }
  // Clipping ancestors (not the view itself) cut what shows of it.
  for (size_t i = 1; i < chain.size(); ++i) {
    if (chain[i]->clipsToBounds())
      clip = clip.intersection(chain[i]->convertRectTo(chain[i]->bounds(), nullptr));
  }
  const Rect own = view.convertRectTo(view.bounds(), nullptr);
  const Rect shown = own.intersection(clip);
  if (shown.isEmpty()) return false;
  if (visible) *visible = shown;
  return true;
}

std::vector<ScreenTester::Shown> ScreenTester::shownTexts() const {
  std::vector<Shown> out;
  auto w = window();
  if (!w) return out;
  std::function<void(const std::shared_ptr<View>&)> walk = [&](const std::shared_ptr<View>& v) {
    if (v->isHidden() || v->alpha() <= 0.01) return;
    if (auto text = shownText(*v)) {
      Rect visible;
      if (isVisible(*v, &visible)) {
        out.push_back(Shown{v, v->className(), *text, v->convertRectTo(v->bounds(), nullptr), visible});
      }
    }
    const auto* button = dynamic_cast<const Button*>(v.get());
    for (auto& sub : v->subviews()) {
      if (button && sub == button->titleLabel()) continue;  // the button's title is the button's
      walk(sub);
    }
  };
  walk(w);
  return out;
}

std::vector<std::shared_ptr<View>> ScreenTester::findAll(const std::string& text) const {
  std::vector<std::shared_ptr<View>> found;
  auto w = window();
  if (!w) return found;
  std::function<void(const std::shared_ptr<View>&)> walk = [&](const std::shared_ptr<View>& v) {
    if (v->isHidden() || v->alpha() <= 0.01) return;
    if (matches(*v, text) && isVisible(*v)) found.push_back(v);
    const auto* button = dynamic_cast<const Button*>(v.get());
    for (auto& sub : v->subviews()) {
      if (button && sub == button->titleLabel()) continue;
      walk(sub);
    }
  };
  walk(w);
  return found;
}

std::shared_ptr<View> ScreenTester::find(const std::string& text) const {
  auto all = findAll(text);
  return all.empty() ? nullptr : all.front();
}

bool ScreenTester::tap(const std::string& text) {
  auto view = find(text);
  return view && tap(*view);
}

bool ScreenTester::tap(const View& view) {
  Rect visible;
  if (!isVisible(view, &visible)) return false;
  tapAt(Point{visible.midX(), visible.midY()});
  return true;
}

void ScreenTester::tapAt(Point point) {
  if (auto w = window()) w->tap(point);
  RunLoop::main().fastForward();
}

void ScreenTester::drag(Point from, Point to, int steps, double duration) {
  if (auto w = window()) w->drag(from, to, steps, duration);
  RunLoop::main().fastForward();
}

bool ScreenTester::focus(const std::string& text) {
  for (auto& view : findAll(text)) {
    if (!dynamic_cast<TextField*>(view.get()) && !dynamic_cast<TextView*>(view.get())) continue;
    tap(*view);
    return view->isFirstResponder();
  }
  return false;
}

size_t ScreenTester::type(const std::string& text) {
  size_t taken = 0;
  for (const std::string& key : splitCodePoints(text)) {
    auto w = window();
    View* responder = w ? w->firstResponder() : nullptr;
    if (!responder) break;
    if (key == "\n") {
      if (auto* field = dynamic_cast<TextField*>(responder)) {
        field->pressReturn();
        ++taken;
      } else if (auto* textView = dynamic_cast<TextView*>(responder)) {
        taken += textView->pressReturn() ? 1 : 0;
      }
    } else if (auto* field = dynamic_cast<TextField*>(responder)) {
      taken += field->insertText(key) ? 1 : 0;
    } else if (auto* textView = dynamic_cast<TextView*>(responder)) {
      taken += textView->insertText(key) ? 1 : 0;
    }
    RunLoop::main().fastForward();
  }
  return taken;
}

bool ScreenTester::deleteBackward() {
  auto w = window();
  View* responder = w ? w->firstResponder() : nullptr;
  bool done = false;
  if (auto* field = dynamic_cast<TextField*>(responder)) done = field->deleteBackward();
  if (auto* textView = dynamic_cast<TextView*>(responder)) done = textView->deleteBackward();
  RunLoop::main().fastForward();
  return done;
}

void ScreenTester::pressReturn() { type("\n"); }

void ScreenTester::pump(double seconds) {
  RunLoop::main().fastForward(secondsF(std::max(0.0, seconds)));
  if (auto w = window()) w->layoutIfNeeded();
  RunLoop::main().fastForward();
}

bool ScreenTester::settle(double limitSeconds) {
  const bool settled = RunLoop::main().settle(secondsF(std::max(0.0, limitSeconds)));
  if (auto w = window()) w->layoutIfNeeded();
  RunLoop::main().fastForward();
  return settled;
}

bool ScreenTester::pumpUntil(const std::function<bool()>& predicate, std::chrono::milliseconds realTimeout) {
  const bool ok = RunLoop::main().runUntil(predicate, realTimeout);
  if (auto w = window()) w->layoutIfNeeded();
  return ok;
}

std::string ScreenTester::formatNumber(double value) {
  if (std::abs(value - std::round(value)) < 1e-9) {
    const double r = std::round(value);
    return std::to_string(static_cast<long long>(r == 0 ? 0 : r));
  }
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.2f", value);
  std::string s = buffer;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

std::string ScreenTester::dump() const {
  std::ostringstream out;
  for (auto& s : shownTexts()) {
    out << s.className << " \"" << escaped(s.text) << "\" " << formatNumber(s.frame.x()) << ','
        << formatNumber(s.frame.y()) << ',' << formatNumber(s.frame.width()) << ','
        << formatNumber(s.frame.height()) << '\n';
  }
  return out.str();
}

}  // namespace kit
