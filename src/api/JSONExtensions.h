#pragma once
// JSON text and bytes to values and back, never throwing: a failure gives nothing, and the
// reason when an error is asked for.
//
// Reading takes UTF-8 (a leading byte-order mark is allowed). Only a dictionary or a list counts
// as a parsed object unless kJSONReadingAllowFragments is set: a lone string, number, truth
// value or null is then refused like text that is not JSON, as the platform's reader does by
// default. Nesting deeper than kJSONMaxDepth is refused rather than risking the stack.
//
// Writing takes a dictionary or a list and refuses, with an error in kJSONWritingErrorDomain and
// code 0, anything JSON cannot hold: NaN or infinite numbers, text that is not UTF-8, binary data.

#include <optional>
#include <string>
#include <string_view>

#include "kit/foundation/Bytes.h"
#include "kit/foundation/Error.h"
#include "kit/foundation/Json.h"
#include "kit/foundation/Value.h"

namespace kestrova {

// The platform reader's and writer's option bits. Values are always fresh copies, so the two
// mutability bits are accepted and change nothing.
enum JSONReadingOptions : unsigned {
  kJSONReadingMutableContainers = 1u << 0,
  kJSONReadingMutableLeaves = 1u << 1,
  kJSONReadingAllowFragments = 1u << 2,
};
enum JSONWritingOptions : unsigned {
  kJSONWritingPrettyPrinted = 1u << 0,
};

inline constexpr const char* kJSONReadingErrorDomain = "kestrova.JSONReading";
inline constexpr long kJSONReadingErrorCode = 3840;  // the platform reader's code for data that is no JSON
inline constexpr const char* kJSONWritingErrorDomain = "InvalidArgumentException";
inline constexpr size_t kJSONMaxDepth = kit::kJsonMaxDepth;

std::optional<kit::Value> objectFromJSONString(std::string_view text, unsigned options = 0,
                                               kit::Error* error = nullptr);
std::optional<kit::Value> objectFromJSONData(const kit::Bytes& data, unsigned options = 0,
                                             kit::Error* error = nullptr);

// Compact unless kJSONWritingPrettyPrinted (two-space indent). Keys come out in sorted order.
std::optional<std::string> JSONString(const kit::Value& object, unsigned options = 0,
                                      kit::Error* error = nullptr);
std::optional<kit::Bytes> JSONData(const kit::Value& object, unsigned options = 0,
                                   kit::Error* error = nullptr);

}  // namespace kestrova
