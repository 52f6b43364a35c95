// The social open API's answer reader, fed arbitrary bytes as a careless or hostile server would
// send them: it must never crash, and a failure always carries an error.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "social/VRSocialRequestOperation.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const kit::Bytes bytes(data, data + size);
  const auto outcome = social::VRSocialRequestOperation::readAnswer(bytes, /*hasParams=*/true);
  if (outcome.failed != outcome.error.has_value()) std::abort();
  if (outcome.failed && !outcome.response.is_null()) std::abort();
  (void)outcome.response.dump(-1, ' ', false, kit::Value::error_handler_t::replace);
  if (outcome.error) (void)outcome.error->localizedDescription();
  const auto raw = social::VRSocialRequestOperation::readAnswer(bytes, /*hasParams=*/false);
  if (raw.failed || !raw.response.is_binary() || raw.response.get_binary().size() != size) std::abort();
  return 0;
}
