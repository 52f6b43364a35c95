// Feeds arbitrary bytes to the reader of the passport's "<client>" login results.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "kit/foundation/Json.h"
#include "passport/KORUXmlDictionary.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view xml(reinterpret_cast<const char*>(data), size);
  const auto node = koru::KORUXmlDictionary::dictionaryWithXMLString(xml);
  if (!node) return 0;
  // The tree is never deeper than the reader allows (two levels of JSON per element at most).
  if (kit::valueNestsTooDeep(*node, 2 * koru::KORUXmlDictionaryParser::kMaxDepth + 2)) __builtin_trap();
  (void)koru::KORUXmlDictionary::nodeName(*node);
  (void)koru::KORUXmlDictionary::innerText(*node);
  (void)koru::KORUXmlDictionary::childNodes(*node);
  if (auto found = node->find("error_code"); found != node->end())
    (void)koru::KORUXmlDictionary::innerText(*found);
  return 0;
}
