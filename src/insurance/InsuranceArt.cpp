/*
 * Supplies the state-mark and checkbox images and the red form button. packagedOr returns the
 * packaged image of a given name when usable, or else draws one into a 2x context. The drawn image
 * carries the same name, so callers see the same name either way.
 */
#include "insurance/InsuranceArt.h"

#include <cmath>

#include "kit/graphics/GraphicsContext.h"
#include "kit/ui/ImageView.h"

namespace kestrova {

namespace {

kit::ImagePtr packagedOr(const std::string& name, kit::Size size, const std::function<void(kit::GraphicsContext&)>& draw) {
  // A placeholder or a zero-width image counts as missing, so the drawing is used instead.
  if (auto packaged = kit::imageNamed(name); packaged && !packaged->isPlaceholder() && packaged->size().width > 0) {
    return packaged;
  }
  kit::GraphicsContext context(size, 2.0);
  draw(context);
  // The name is set on the drawn image so that it answers to the packaged name.
  auto image = std::make_shared<kit::Image>(context.image());
  image->setName(name);
  return image;
}

// Converts channel values from 0 to 255 into the 0 to 1 range with full opacity; for example 255
// gives 1.0.
kit::Color rgb(int r, int g, int b) { return kit::Color::rgba(r / 255.0, g / 255.0, b / 255.0, 1); }

}  // namespace

std::string stateMarkName(InsuranceStateMark mark) {
  switch (mark) {
    case InsuranceStateMark::Success:
      return "transation_status_success";
    case InsuranceStateMark::Failed:
      return "transation_status_faield";
    // Waiting, and any other value, maps to the waiting name.
    default:
      return "transation_detail_waiting";
  }
}

kit::ImagePtr stateMarkImage(InsuranceStateMark mark) {
  const double d = 50;
  return packagedOr(stateMarkName(mark), {d, d}, [mark, d](kit::GraphicsContext& c) {
    const kit::Color colour = mark == InsuranceStateMark::Success  ? rgb(76, 186, 94)
                              : mark == InsuranceStateMark::Failed ? rgb(240, 34, 22)
                                                                   : rgb(255, 150, 0);
    c.setFillColor(colour);
    // The circle is inset by 1 point inside the 50-point square, and the strokes below are placed
    // in the same 50-point coordinates.
    c.fillEllipse({1, 1, d - 2, d - 2});
    c.setStrokeColor(kit::Color::white());
    c.setLineWidth(4);
    c.setLineCap(kit::LineCap::Round);
    c.setLineJoin(kit::LineJoin::Round);
    c.beginPath();
    if (mark == InsuranceStateMark::Success) {
      c.moveTo({14, 26});
      c.lineTo({22, 34});
      c.lineTo({37, 17});
    } else if (mark == InsuranceStateMark::Failed) {
      c.moveTo({17, 17});
      c.lineTo({33, 33});
      c.moveTo({33, 17});
      c.lineTo({17, 33});
    } else {
      c.moveTo({25, 13});
      c.lineTo({25, 26});
      c.lineTo({34, 31});
    }
    c.strokePath();
  });
}

kit::ImagePtr checkboxImage(bool checked) {
  const double d = 18;
  return packagedOr(checked ? "checkbox_checked.png" : "checkbox_normal.png", {d, d}, [checked, d](kit::GraphicsContext& c) {
    c.setStrokeColor(checked ? rgb(0, 128, 255) : rgb(165, 165, 165));
    c.setLineWidth(1.5);
    c.beginPath();
    c.addRoundedRect({1, 1, d - 2, d - 2}, 3);
    // When checked, the rounded outline is filled and a new path is begun for the tick. Only the
    // tick is then stroked, while the unchecked box strokes its outline.
    if (checked) {
      c.setFillColor(rgb(0, 128, 255));
      c.fillPath();
      c.setStrokeColor(kit::Color::white());
      c.setLineWidth(2);
      c.beginPath();
      c.moveTo({4.5, 9});
      c.lineTo({8, 12.5});
      c.lineTo({13.5, 5.5});
    }
    c.strokePath();
  });
}

std::shared_ptr<kit::Button> redFormButton(const kit::Rect& frame, const std::string& title) {
  auto button = std::make_shared<kit::Button>(frame);
  for (auto [name, state] : {std::pair{"btn_default_red.png", kit::controlstate::Normal},
                             std::pair{"btn_focus_red.png", kit::controlstate::Highlighted}}) {
    // An image that is missing leaves that state without a background. The image is copied first,
    // so the cap insets apply to the copy and not to the packaged image.
    if (auto image = kit::imageNamed(name)) {
      auto capped = std::make_shared<kit::Image>(*image);
      capped->setCapInsets(kit::EdgeInsets{3, 3, 3, 3});
      button->setBackgroundImage(capped, state);
    }
  }
  button->setTitle(title);
  button->setTitleColor(kit::Color::white());
  return button;
}

}  // namespace kestrova
