#pragma once
// The app's localized string table (Chinese): every resources/strings/*.json file, each one flat
// JSON object from key to text (Localizable.json and one file per area of the app).

#include <string>

namespace kit {

// The table's text for `key`; the key itself when the table has no text for it.
std::string localizedString(const std::string& key);

}  // namespace kit
