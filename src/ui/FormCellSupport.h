#pragma once
// What the form cells, rows and hint views share: colours given as 0-255 components, the screen
// width, the height of one line of a label, and the separator bits.
#include <memory>
#include <string>

#include "kit/foundation/Color.h"
#include "kit/ui/Font.h"
#include "kit/ui/View.h"

namespace kestrova {

// Separator bits, applied in this order: top hidden, top shown, bottom shown at x 15, bottom at x 0.
enum SepratorBits : unsigned {
  kSepratorTopHidden = 1,
  kSepratorTopShown = 2,
  kSepratorBottomInset = 4,
  kSepratorBottomFull = 8,
};

inline kit::Color rgb255(int r, int g, int b) { return kit::Color::rgba(r / 255.0, g / 255.0, b / 255.0, 1); }

double formScreenWidth();

// The height a label in `font` takes when sized to fit one space: the one-line height.
double oneLineLabelHeight(const kit::Font& font);

void applySepratorState(unsigned state, kit::View& topLine, kit::View& bottomLine);

// A hidden 0.5-point line of the given white level.
std::shared_ptr<kit::View> makeSepratorLine(const kit::Rect& frame, double whiteLevel);

}  // namespace kestrova
