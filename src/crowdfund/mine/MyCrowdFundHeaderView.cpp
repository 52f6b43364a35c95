/*
 * Lays out the count card once, in the constructor, on the screen width S. From top to bottom: a
 * title, the count in large type, a hairline, five pictures with dividers, and a wrapped note. The
 * card, its full-size button and the header itself are then sized from where the note ends. The
 * count changes only when updateView runs after setCountElement; clearCount goes back to "--".
 * Every label and picture has touches turned off, so a tap anywhere on the card reaches the button
 * beneath them, and from there the delegate's clickMyElement.
 */
#include "crowdfund/mine/MyCrowdFundHeaderView.h"

#include <cmath>
#include <string>

#include "kit/ui/ImageView.h"
#include "kit/ui/Window.h"
#include "ui/ImageUtilities.h"

namespace kestrova {

namespace {

const kit::Color kHairline = kit::Color::white(0.882);

std::shared_ptr<kit::View> hairline(const kit::Rect& frame) {
  auto line = std::make_shared<kit::View>(frame);
  line->setBackgroundColor(kHairline);
  line->setUserInteractionEnabled(false);
  return line;
}

}  // namespace

MyCrowdFundHeaderView::MyCrowdFundHeaderView(const kit::Rect& frame) : kit::View(frame) {
  const double S = kit::mainScreenSize().width;
  // Height 0 for now; the card is resized once the note's bottom is known.
  auto card = std::make_shared<kit::View>(kit::Rect(10, 10, S - 20, 0));
  card->setBackgroundColor(kit::Color::white());
  card->setCornerRadius(2);
  card->setBorderWidth(0.5);
  card->setBorderColor(kHairline);
  card->setClipsToBounds(true);
  addSubview(card);

  cardButton_ = std::make_shared<kit::Button>();
  const kit::Image pressed = kit::Image::named("bg_focus_cardsquare.png");
  if (!pressed.isEmpty()) cardButton_->setBackgroundImage(stretchableImageByCenter(pressed), kit::controlstate::Highlighted);
  // Removed in the destructor, so the button never calls into a view that is gone.
  cardAction_ = cardButton_->addAction(kit::ControlEvent::TouchUpInside, [this](kit::Control&) { clickIncome(); });
  card->addSubview(cardButton_);

  auto title = std::make_shared<kit::Label>(kit::Rect(10, 15, 0, 0));
  title->setFont(kit::Font::system(14));
  title->setTextColor(kit::Color::white(0.4));
  title->setText("我的权益（项）");
  title->sizeToFit();
  title->setUserInteractionEnabled(false);
  card->addSubview(title);

  valueLabel_ = std::make_shared<kit::Label>(kit::Rect(10, title->frame().maxY() + 2, 0, 0));
  valueLabel_->setFont(kit::Font::named("HelveticaNeue-Light", 50));
  valueLabel_->setTextColor(kit::Color::rgba(1, 114 / 255.0, 0));
  valueLabel_->setText("--");
  valueLabel_->sizeToFit();
  valueLabel_->setUserInteractionEnabled(false);
  card->addSubview(valueLabel_);

  const double lineY = valueLabel_->frame().maxY() + 3;
  card->addSubview(hairline({10, lineY, S - 40, 0.5}));
  auto arrow = std::make_shared<kit::ImageView>(
      std::make_shared<const kit::Image>(kit::Image::named("more_right_image.png")));
  const kit::Size arrowSize = arrow->frame().size;
  // The arrow's top sits at half the height down to the hairline's bottom: a hairline at 80 puts
  // it at 40.25.
  arrow->setFrame({S - 30 - arrowSize.width, (lineY + 0.5) / 2, arrowSize.width, arrowSize.height});
  arrow->setUserInteractionEnabled(false);
  card->addSubview(arrow);

  const double imagesY = lineY + 0.5 + 2;
  // Five equal cells across the card, each picture 10 points shorter than its cell is wide: on a
  // 320-wide screen, cells are 60 wide and pictures 50 high.
  const double cellWidth = (S - 20) / 5;
  const double imageHeight = cellWidth - 10;
  for (int i = 0; i < 5; ++i) {
    auto picture = std::make_shared<kit::ImageView>(kit::Rect(i * cellWidth, imagesY, cellWidth, imageHeight));
    picture->setImage(std::make_shared<const kit::Image>(kit::Image::named("icon_cf_header_" + std::to_string(i) + ".png")));
    picture->setContentMode(kit::ContentMode::Center);
    picture->setUserInteractionEnabled(false);
    card->addSubview(picture);
    const double middle = imagesY + imageHeight / 2 + 1;
    // A 20-point divider on each cell's right edge, centred one point below the picture's middle.
    card->addSubview(hairline({(i + 1) * cellWidth - 0.5, middle - 10, 0.5, 20}));
  }

  // The note starts 2 points above the pictures' bottom.
  auto note = std::make_shared<kit::Label>(kit::Rect(10, imagesY + imageHeight - 2, S - 40, 0));
  note->setFont(kit::Font::system(12));
  note->setTextColor(kit::Color::white(0.647));
  note->setNumberOfLines(0);
  note->setLineBreakMode(kit::LineBreakMode::CharWrap);
  note->setText("您获得的所有权益将集中在这里，您可以随时随地查看权益的发放、领取状态。");
  const kit::Size noteSize = note->sizeThatFits({S - 40, 1000});
  note->setFrame({10, imagesY + imageHeight - 2, S - 40, std::ceil(noteSize.height)});
  note->setUserInteractionEnabled(false);
  card->addSubview(note);

  // The card ends 10 below the note, and the header adds 10 above and 10 below the card, whatever
  // height the caller passed in.
  const double cardHeight = note->frame().maxY() + 10;
  card->setFrame({10, 10, S - 20, cardHeight});
  cardButton_->setFrame({0, 0, S - 20, cardHeight});
  auto own = this->frame();
  own.size.height = cardHeight + 20;
  setFrame(own);
}

MyCrowdFundHeaderView::~MyCrowdFundHeaderView() { cardButton_->removeAction(cardAction_); }

void MyCrowdFundHeaderView::updateView() {
  // setCountElement alone leaves the label unchanged; this call shows the stored count and resizes
  // the label to fit.
  valueLabel_->setText(std::to_string(countElement_));
  valueLabel_->sizeToFit();
}

void MyCrowdFundHeaderView::clearCount() {
  // Resets the stored count as well, so a later updateView shows 0 rather than the old number.
  countElement_ = 0;
  valueLabel_->setText("--");
  valueLabel_->sizeToFit();
}

void MyCrowdFundHeaderView::clickIncome() {
  // If the delegate is gone, a tap does nothing.
  if (auto d = delegate.lock()) d->clickMyElement();
}

}  // namespace kestrova
