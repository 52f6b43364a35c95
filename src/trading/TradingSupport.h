#pragma once
// What the holdings screens share: their colours, the money texts of fen amounts (with the marker
// of an amount the service left out), a few view makers, pictures with drawn stand-ins for those
// the package lacks, and the "no network" toast.
#include <memory>
#include <string>

#include "kit/foundation/Color.h"
#include "kit/graphics/Image.h"
#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "kit/ui/View.h"
#include "ui/StyledText.h"

namespace kestrova::trading {

inline const kit::Color kBackGrey = kit::Color::white(239 / 255.0);
inline const kit::Color kDarkText = kit::Color::rgba(49 / 255.0, 49 / 255.0, 49 / 255.0);
inline const kit::Color kMidText = kit::Color::rgba(102 / 255.0, 102 / 255.0, 102 / 255.0);
inline const kit::Color kLightText = kit::Color::rgba(165 / 255.0, 165 / 255.0, 165 / 255.0);
inline const kit::Color kOrange = kit::Color::rgba(1.0, 114 / 255.0, 0);
inline const kit::Color kSellGreen = kit::Color::rgba(13 / 255.0, 172 / 255.0, 1 / 255.0);
inline const kit::Color kLineGrey = kit::Color::white(230 / 255.0);
inline const kit::Color kBorderGrey = kit::Color::white(225 / 255.0);
inline const kit::Color kWarnRed = kit::Color::rgba(240 / 255.0, 34 / 255.0, 22 / 255.0);

// An amount is present unless it is the marker the asset reader stores for an empty or "--" text.
bool isPresentAmount(double value);
// "%.2f" of fen / 100, or "--" for the marker.
std::string moneyText(double fen);
// `text` with the first occurrence of `part` in orange (or `color`).
StyledText highlighted(const std::string& text, const std::string& part, const kit::Color& color = kOrange);

std::shared_ptr<kit::Label> makeLabel(kit::View& parent, const kit::Rect& frame, double fontSize,
                                      const kit::Color& color);
std::shared_ptr<kit::View> makeLine(kit::View& parent, const kit::Rect& frame, const kit::Color& color);
// The red full-width button of the app with a white title.
std::shared_ptr<kit::Button> makeRedButton(const kit::Rect& frame, const std::string& title);

// A package picture, or none when the package lacks it.
kit::ImagePtr packageImage(const std::string& name);
// The state pictures of the detail screens ("transation_status_success", "transation_status_faield",
// "transation_detail_waiting"): the package's, else a drawn disc with its mark.
kit::ImagePtr statePicture(const std::string& name);
// The card background of a holding row: 0 a card on its own, 1 the top of a card, 2 a middle part,
// 3 the bottom; the package's picture ("img_default_card…", pressed "img_f_card…"), else drawn.
kit::ImagePtr cardImage(unsigned cornerType, bool highlighted);
// The 17 by 11 arrow of a list section's header, pointing down (closed) or up (open).
kit::ImagePtr sectionArrow(bool up);
// The small dot that marks new income.
kit::ImagePtr newIncomeDot();

// The centred "no_network_string" toast, shown 3 seconds.
void showNoNetworkToast();
// The centred toast of a failed page, "string_request_error".
void showRequestErrorToast();

}  // namespace kestrova::trading
