/*
 * Builds a two-tab switch whose tabs each take half of the frame's width, with a red selection
 * line half the screen's width under the chosen tab. A tap or setCurrentIndex goes through choose.
 * choose tells the delegate first, then updates the selected states and slides the line.
 */
#include "products/XHTableHeaderViewController.h"

#include "kit/ui/Window.h"

namespace kestrova {

namespace {

const kit::Color kRed = kit::Color::rgba(240 / 255.0, 34 / 255.0, 22 / 255.0);

double screenWidth() { return kit::mainScreenSize().width; }

}  // namespace

std::shared_ptr<XHTableHeaderViewController> XHTableHeaderViewController::create(
    const kit::Rect& frame, const std::vector<std::string>& titles) {
  auto controller = std::make_shared<XHTableHeaderViewController>();
  // build runs after make_shared because it calls shared_from_this to register the tap targets.
  controller->build(frame, titles);
  return controller;
}

void XHTableHeaderViewController::build(const kit::Rect& frame, const std::vector<std::string>& titles) {
  auto& v = *view();
  v.setFrame(frame);
  v.setBackgroundColor(kit::Color::white());
  v.setAutoresizingMask(kit::autoresizing::None);
  const double w = frame.size.width;
  width_ = w;
  const double h = frame.size.height;
  auto makeButton = [&](double x, const std::string& title) {
    auto button = std::make_shared<kit::Button>(kit::Rect{x, 0, w / 2, h});
    button->setBackgroundColor(kit::Color::clear());
    button->titleLabel()->setFont(kit::Font::system(16));
    button->setTitle(title);
    button->setTitleColor(kit::Color::white(49 / 255.0));
    button->setTitleColor(kRed, kit::controlstate::Selected);
    v.addSubview(button);
    return button;
  };
  // A missing title leaves its tab blank.
  leftButton_ = makeButton(0, titles.size() > 0 ? titles[0] : "");
  rightButton_ = makeButton(w / 2, titles.size() > 1 ? titles[1] : "");
  leftButton_->addTarget(std::static_pointer_cast<XHTableHeaderViewController>(shared_from_this()),
                         &XHTableHeaderViewController::clickLeftButton, kit::ControlEvent::TouchUpInside);
  rightButton_->addTarget(std::static_pointer_cast<XHTableHeaderViewController>(shared_from_this()),
                          &XHTableHeaderViewController::clickRightButton, kit::ControlEvent::TouchUpInside);
  auto divider = std::make_shared<kit::View>(kit::Rect{w / 2, (h - 22) / 2, 0.5, 22});
  divider->setBackgroundColor(kit::Color::white(231 / 255.0));
  v.addSubview(divider);
  auto bottom = std::make_shared<kit::View>(kit::Rect{0, h - 0.5, w, 0.5});
  bottom->setBackgroundColor(kit::Color::white(216 / 255.0));
  v.addSubview(bottom);
  selectView_ = std::make_shared<kit::View>(kit::Rect{lineX(0), h - 3, screenWidth() / 2, 3});
  selectView_->setBackgroundColor(kRed);
  v.addSubview(selectView_);
  // The left tab starts selected without the delegate being told.
  leftButton_->setSelected(true);
}

double XHTableHeaderViewController::lineX(int index) const {
  const double half = width_ / 2;
  // Centres a line half the screen's width under a tab half of width_ wide. With width_ 400 on a
  // 320-wide screen, half is 200 and the inset is 20, so the line sits at 20 under tab 0 and at
  // 220 under tab 1.
  const double inset = (half - screenWidth() / 2) / 2;
  return index == 0 ? inset : half + inset;
}

void XHTableHeaderViewController::choose(int index) {
  // The delegate hears every choice, even a repeat of the current tab, before the buttons and the
  // line change.
  if (auto delegate = delegate_.lock()) delegate->selectedIndex(index);
  leftButton_->setSelected(index == 0);
  rightButton_->setSelected(index != 0);
  auto line = selectView_;
  const double x = lineX(index);
  // The line slides over kLineAnimation seconds; its width and y stay the same.
  kit::View::animate(kLineAnimation, [line, x] {
    auto frame = line->frame();
    frame.origin.x = x;
    line->setFrame(frame);
  });
}

void XHTableHeaderViewController::clickLeftButton() { choose(0); }

void XHTableHeaderViewController::clickRightButton() { choose(1); }

void XHTableHeaderViewController::setCurrentIndex(int index) {
  if (index == 0) {
    clickLeftButton();
  } else {
    clickRightButton();
  }
}

}  // namespace kestrova
