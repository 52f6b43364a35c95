#pragma once
// The keys each kind of on-screen keyboard has: a person cannot type what their keyboard lacks.

#include <string>
#include <string_view>

#include "kit/ui/TextInput.h"

namespace kit {

// Whether the keyboard of `type` has a key for the character `key` (one code point, UTF-8): the
// number pad has the digits only, the decimal pad adds ".", the phone pad "+*#,;", the
// ASCII-capable keyboard has the printable ASCII characters; the others switch to any language.
// Every keyboard has a return key ("\n").
bool keyboardHasKey(KeyboardType type, std::string_view key);
// The keyboard's name as a person would say it ("the number pad").
std::string keyboardName(KeyboardType type);

}  // namespace kit
