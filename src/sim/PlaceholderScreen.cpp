/*
 * Takes the app's name as its title. On load, it fills the navigation bar with a menu button and a
 * notice button, then lays three centred lines over a light grey background: the name, the
 * version, and the launch state read at that moment.
 */
#include "sim/PlaceholderScreen.h"

#include "app/KTNoticeCenterViewController.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationController.h"

namespace kestrova::sim {

PlaceholderScreen::PlaceholderScreen(std::string appName, std::string version, std::function<int()> launchState)
    : appName_(std::move(appName)), version_(std::move(version)), launchState_(launchState) {
  setTitle(appName_);
}

void PlaceholderScreen::viewDidLoad() {
  BaseViewController::viewDidLoad();
  std::weak_ptr<kit::ViewController> weak = weak_from_this();
  // Both buttons hold the screen weakly, so the bar does not keep it alive; once the screen is
  // gone a tap does nothing.
  setLeftBarButton(XJNavigationBarView::userButtonWithTarget([weak](kit::Control&) {
    if (auto self = std::dynamic_pointer_cast<PlaceholderScreen>(weak.lock())) self->menuAction();
  }));
  setRightBarButton(XJNavigationBarView::noticeButtonWithTarget([weak](kit::Control&) {
    auto self = weak.lock();
    // Without a navigation controller the notice tap does nothing.
    if (auto* nav = self ? self->navigationController() : nullptr)
      nav->pushViewController(std::make_shared<KTNoticeCenterViewController>(), true);
  }));
  auto& root = view();
  root->setBackgroundColor(kit::Color::hex(0xf2f2f2));
  const double width = root->bounds().width();
  // Each line is 30 high and inset 15 points on each side: on a 320-wide view its frame is (15, y,
  // 290, 30).
  auto addLine = [&](const std::string& text, double y, const kit::Font& font, kit::Color color) {
    auto label = std::make_shared<kit::Label>();
    label->setFrame(kit::Rect(15, y, width - 30, 30));
    label->setText(text);
    label->setFont(font);
    label->setTextColor(color);
    label->setTextAlignment(kit::TextAlignment::Center);
    root->addSubview(label);
  };
  addLine(appName_, 200, kit::Font::boldSystem(22), kit::Color::hex(0x333333));
  addLine("版本 " + version_, 240, kit::Font::system(15), kit::Color::hex(0x666666));
  // The launch state is read once, when the view loads; with no function given it shows -1.
  addLine("启动状态 " + std::to_string(launchState_ ? launchState_() : -1), 270, kit::Font::system(15), kit::Color::hex(0x666666));
}

}  // namespace kestrova::sim
