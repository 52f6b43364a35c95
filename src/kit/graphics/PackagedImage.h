#pragma once
// Whether the package has a picture file for a name, looked up as Image::named looks (the @2x
// file first): for a picture the code draws itself when the package has none, so the question is
// no miss.

#include <string>

namespace kit {

bool isPackagedImage(const std::string& name, double scale = 2.0);

}  // namespace kit
