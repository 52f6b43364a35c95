#include "trading/TradingSupport.h"

#include <cfloat>
#include <cmath>

#include "kit/foundation/Format.h"
#include "kit/foundation/Localized.h"
#include "kit/graphics/GraphicsContext.h"
#include "kit/ui/Text.h"
#include "kit/ui/Toast.h"
#include "kit/graphics/PackagedImage.h"
#include "ui/ImageUtilities.h"

namespace kestrova::trading {

// False only when adding DBL_MAX gives at most DBL_MIN. −DBL_MAX gives exactly 0, and −infinity
// and NaN also fail. An ordinary amount such as 0 or −500 leaves the sum near DBL_MAX.
bool isPresentAmount(double value) { return value + DBL_MAX > DBL_MIN; }

std::string moneyText(double fen) {
  if (!isPresentAmount(fen)) return "--";
  // 1550 fen gives "15.50".
  return kit::stringWithFormat("%.2f", fen / 100.0);
}

StyledText highlighted(const std::string& text, const std::string& part, const kit::Color& color) {
  StyledText styled{text, {}};
  // An empty part or one not found leaves the text without runs.
  const auto at = part.empty() ? std::string::npos : text.find(part);
  if (at == std::string::npos) return styled;
  // find gives a position in the std::string, while the run is placed by the UTF-16 length of the
  // text before it. For "Total 12" with part "12", the run is at 6 with length 2.
  const size_t location = kit::utf16Length(text.substr(0, at));
  styled.runs.push_back({{location, kit::utf16Length(part)}, color, std::nullopt});
  return styled;
}

std::shared_ptr<kit::Label> makeLabel(kit::View& parent, const kit::Rect& frame, double fontSize,
                                      const kit::Color& color) {
  // The label is added to parent, and the returned pointer lets the caller keep setting it.
  auto label = std::make_shared<kit::Label>(frame);
  label->setFont(kit::Font::system(fontSize));
  label->setTextColor(color);
  label->setBackgroundColor(kit::Color::clear());
  parent.addSubview(label);
  return label;
}

std::shared_ptr<kit::View> makeLine(kit::View& parent, const kit::Rect& frame, const kit::Color& color) {
  auto line = std::make_shared<kit::View>(frame);
  line->setBackgroundColor(color);
  parent.addSubview(line);
  return line;
}

std::shared_ptr<kit::Button> makeRedButton(const kit::Rect& frame, const std::string& title) {
  auto button = std::make_shared<kit::Button>(frame);
  if (auto normal = packageImage("btn_default_red.png")) {
    button->setBackgroundImage(stretchableImageByCenter(*normal), kit::controlstate::Normal);
  } else {
    // The flat red stands in only for the normal state. Without the pressed picture, the
    // highlighted state gets no background image of its own.
    button->setBackgroundColor(kit::Color::rgba(230 / 255.0, 60 / 255.0, 50 / 255.0));
  }
  if (auto pressed = packageImage("btn_focus_red.png")) {
    button->setBackgroundImage(stretchableImageByCenter(*pressed), kit::controlstate::Highlighted);
  }
  button->setTitle(title);
  button->setTitleColor(kit::Color::white());
  button->titleLabel()->setFont(kit::Font::system(17));
  return button;
}

kit::ImagePtr packageImage(const std::string& name) {
  // The callers draw a picture of their own when the package has none.
  if (!kit::isPackagedImage(name)) return nullptr;
  kit::Image image = kit::Image::named(name);
  // Empty and placeholder images count as absent, so callers fall back to their drawn pictures.
  if (image.isEmpty() || image.isPlaceholder()) return nullptr;
  return std::make_shared<const kit::Image>(std::move(image));
}

kit::ImagePtr statePicture(const std::string& name) {
  if (auto image = packageImage(name + ".png")) return image;
  // A disc in the state's colour with a tick, a cross or clock hands.
  constexpr double kSize = 60;
  kit::GraphicsContext context({kSize, kSize}, 2.0);
  kit::Color color = kit::Color::rgba(66 / 255.0, 185 / 255.0, 92 / 255.0);
  // The colour and the mark are chosen separately: a name containing both "faield" and "waiting"
  // gets the waiting colour but the failure cross. Any other name gets green with a tick.
  if (name.find("faield") != std::string::npos) color = kit::Color::rgba(236 / 255.0, 76 / 255.0, 60 / 255.0);
  if (name.find("waiting") != std::string::npos) color = kit::Color::rgba(1.0, 160 / 255.0, 30 / 255.0);
  context.setFillColor(color);
  context.fillEllipse({2, 2, kSize - 4, kSize - 4});
  context.setStrokeColor(kit::Color::white());
  context.setLineWidth(4);
  context.setLineCap(kit::LineCap::Round);
  context.beginPath();
  if (name.find("faield") != std::string::npos) {
    // The two diagonals of the cross span 20 to 40 on the 60-point disc.
    context.moveTo({20, 20});
    context.lineTo({40, 40});
    context.moveTo({40, 20});
    context.lineTo({20, 40});
  } else if (name.find("waiting") != std::string::npos) {
    // The hands run from the centre-top down to the centre, then to the lower right.
    context.moveTo({30, 15});
    context.lineTo({30, 31});
    context.lineTo({41, 38});
  } else {
    context.moveTo({17, 31});
    context.lineTo({26, 40});
    context.lineTo({43, 21});
  }
  context.strokePath();
  return std::make_shared<const kit::Image>(context.image());
}

kit::ImagePtr cardImage(unsigned cornerType, bool highlighted) {
  static const char* const kNormal[] = {"img_default_card", "img_default_card_top", "img_default_card_mid",
                                        "img_default_card_bottom"};
  static const char* const kPressed[] = {"img_f_card", "img_f_card_top", "img_f_card_mid", "img_f_card_bottom"};
  // Any corner type above 3 is treated as 0, a card on its own.
  const unsigned index = cornerType > 3 ? 0 : cornerType;
  if (auto image = packageImage(highlighted ? kPressed[index] : kNormal[index])) return stretchableImageByCenter(*image);
  // A 20-point card with 4-point corners where the part has them, a hairline border and, between
  // parts, no line (the rows draw their own).
  constexpr double kSize = 20, kRadius = 4;
  // Part 0 rounds both ends, 1 only the top, 3 only the bottom, and 2 neither.
  const bool roundTop = index == 0 || index == 1;
  const bool roundBottom = index == 0 || index == 3;
  kit::GraphicsContext context({kSize, kSize}, 2.0);
  auto outline = [&](double inset) {
    // A side without corners is pushed one point outside the 20-point canvas (−1 or 21), so its
    // border stroke falls off the image. A middle part therefore shows only its left and right
    // borders.
    const double l = inset, t = roundTop ? inset : -1, r = kSize - inset, b = roundBottom ? kSize - inset : kSize + 1;
    const double rt = roundTop ? kRadius : 0, rb = roundBottom ? kRadius : 0;
    context.beginPath();
    context.moveTo({l + rt, t});
    context.lineTo({r - rt, t});
    if (rt > 0) context.quadCurveTo({r, t}, {r, t + rt});
    context.lineTo({r, b - rb});
    if (rb > 0) context.quadCurveTo({r, b}, {r - rb, b});
    context.lineTo({l + rb, b});
    if (rb > 0) context.quadCurveTo({l, b}, {l, b - rb});
    context.lineTo({l, t + rt});
    if (rt > 0) context.quadCurveTo({l, t}, {l + rt, t});
    context.closePath();
  };
  // The 0.25 inset is half the 0.5 line width, so the stroke reaches exactly to the image edge.
  outline(0.25);
  context.setFillColor(highlighted ? kit::Color::white(232 / 255.0) : kit::Color::white());
  context.fillPath();
  // The same outline is built again for the stroke after the fill.
  outline(0.25);
  context.setStrokeColor(kBorderGrey);
  context.setLineWidth(0.5);
  context.strokePath();
  return stretchableImageByCenter(context.image());
}

kit::ImagePtr sectionArrow(bool up) {
  if (auto image = packageImage(up ? "trans_header_arrow_up" : "trans_header_arrow_down")) return image;
  kit::GraphicsContext context({17, 11}, 2.0);
  context.setStrokeColor(kit::Color::white(180 / 255.0));
  context.setLineWidth(1.5);
  context.setLineCap(kit::LineCap::Round);
  context.beginPath();
  // The chevron's apex is at y 3 for up and at y 8 for down, centred at x 8.5 of the 17-point
  // width.
  context.moveTo({3, up ? 8.0 : 3.0});
  context.lineTo({8.5, up ? 3.0 : 8.0});
  context.lineTo({14, up ? 8.0 : 3.0});
  context.strokePath();
  return std::make_shared<const kit::Image>(context.image());
}

kit::ImagePtr newIncomeDot() {
  if (auto image = packageImage("mine_income_indicator")) return image;
  kit::GraphicsContext context({6, 6}, 2.0);
  // A 6-point disc in the warning red.
  context.setFillColor(kWarnRed);
  context.fillEllipse({0, 0, 6, 6});
  return std::make_shared<const kit::Image>(context.image());
}

void showNoNetworkToast() { kit::Toast::show(kit::localizedString("no_network_string"), 3.0, kit::ToastPosition::Center); }

void showRequestErrorToast() {
  // Same centred 3-second toast as showNoNetworkToast, with the request-error text.
  kit::Toast::show(kit::localizedString("string_request_error"), 3.0, kit::ToastPosition::Center);
}

}  // namespace kestrova::trading
