/*
 * Pieces shared by the form cells: the screen width, the one-line label height measured with a
 * throwaway label, separator bits applied to two line views, and a factory for hidden separator
 * lines.
 */
#include "ui/FormCellSupport.h"

#include "kit/ui/Label.h"
#include "kit/ui/Window.h"

namespace kestrova {

double formScreenWidth() { return kit::mainScreenSize().width; }

double oneLineLabelHeight(const kit::Font& font) {
  kit::Label label;
  label.setFont(font);
  label.setText(" ");
  label.sizeToFit();
  return label.frame().size.height;
}

// Bits are checked in order, so a later bit wins: top shown overrides top hidden, and full bottom
// overrides inset. A state of 0 changes nothing, and no bit hides the bottom line.
void applySepratorState(unsigned state, kit::View& topLine, kit::View& bottomLine) {
  if (state & kSepratorTopHidden) topLine.setHidden(true);
  if (state & kSepratorTopShown) topLine.setHidden(false);
  if (state & kSepratorBottomInset) {
    bottomLine.setHidden(false);
    kit::Rect frame = bottomLine.frame();
    frame.origin.x = 15;
    bottomLine.setFrame(frame);
  }
  if (state & kSepratorBottomFull) {
    bottomLine.setHidden(false);
    kit::Rect frame = bottomLine.frame();
    frame.origin.x = 0;
    bottomLine.setFrame(frame);
  }
}

std::shared_ptr<kit::View> makeSepratorLine(const kit::Rect& frame, double whiteLevel) {
  auto line = std::make_shared<kit::View>(frame);
  line->setBackgroundColor(kit::Color::white(whiteLevel));
  line->setHidden(true);
  return line;
}

}  // namespace kestrova
