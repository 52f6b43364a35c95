#pragma once
// Pictures the insurance screens draw themselves where the packaged image is missing: the three
// state marks (success, failure, waiting) and the checkbox. Each keeps its image name, so the
// screens and tests can tell which one shows; a packaged image of that name wins. Also the red
// button of the purchase forms.

#include <memory>
#include <string>

#include "kit/graphics/Image.h"
#include "kit/ui/Button.h"

namespace kestrova {

enum class InsuranceStateMark { Success, Failed, Waiting };

// "transation_status_success", "transation_status_faield", "transation_detail_waiting".
std::string stateMarkName(InsuranceStateMark mark);
kit::ImagePtr stateMarkImage(InsuranceStateMark mark);
// "checkbox_checked.png" or "checkbox_normal.png".
kit::ImagePtr checkboxImage(bool checked);

// A white-titled button over "btn_default_red.png" / "btn_focus_red.png" with 3-point caps.
std::shared_ptr<kit::Button> redFormButton(const kit::Rect& frame, const std::string& title);

}  // namespace kestrova
