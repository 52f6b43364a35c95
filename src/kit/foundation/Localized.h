#pragma once
// The app's localized string table (Chinese): resources/strings/Localizable.json, one flat JSON
// object from key to text.

#include <string>

namespace kit {

// The table's text for `key`; the key itself when the table has no text for it.
std::string localizedString(const std::string& key);

}  // namespace kit
