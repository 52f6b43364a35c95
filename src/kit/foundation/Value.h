#pragma once
// The dynamic value of the platform's property lists and JSON: null, truth value, number, text,
// list, dictionary, and raw data (held as JSON binary).

#include <nlohmann/json.hpp>

namespace kit {

using Value = nlohmann::json;

}  // namespace kit
