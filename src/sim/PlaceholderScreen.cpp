#include "sim/PlaceholderScreen.h"

#include "kit/ui/Label.h"

namespace kestrova::sim {

PlaceholderScreen::PlaceholderScreen(std::string appName, std::string version, int launchState)
    : appName_(std::move(appName)), version_(std::move(version)), launchState_(launchState) {
  setTitle(appName_);
}

void PlaceholderScreen::viewDidLoad() {
  BaseViewController::viewDidLoad();
  std::weak_ptr<kit::ViewController> weak = weak_from_this();
  setLeftBarButton(XJNavigationBarView::userButtonWithTarget([weak](kit::Control&) {
    if (auto self = std::dynamic_pointer_cast<PlaceholderScreen>(weak.lock())) self->menuAction();
  }));
  auto& root = view();
  root->setBackgroundColor(kit::Color::hex(0xf2f2f2));
  const double width = root->bounds().width();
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
  addLine("启动状态 " + std::to_string(launchState_), 270, kit::Font::system(15), kit::Color::hex(0x666666));
}

}  // namespace kestrova::sim
