// Deep-link data service answers as a careless or hostile server sends them: read into a service
// description, its parameters written back for the cache and read again. Nothing may crash, and
// the written parameter text must read back to the same parameters.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/modules/deeplink/DLDataClient.h"
#include "platform/modules/deeplink/DLModels.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto service = orbitra::DLDataClient::readServiceAnswer(text);
  if (!service || !service->uriInfos) return 0;
  for (const auto& info : *service->uriInfos) {
    const auto written = info.getUriParamsJsonString();
    if (!written) continue;
    orbitra::DLURIInfo back(kit::Value{{"uri_params", *written}});
    if (!back.uriParams || back.uriParams->size() != info.uriParams->size()) std::abort();
    for (std::size_t i = 0; i < back.uriParams->size(); ++i) {
      const auto& a = (*info.uriParams)[i];
      const auto& b = (*back.uriParams)[i];
      if (a.name != b.name || a.type != b.type || a.description != b.description || a.example != b.example ||
          a.isRequired != b.isRequired)
        std::abort();
    }
  }
  orbitra::DLDataClient::calculateKeyValuePairs(std::string(text.substr(0, 256)));
  return 0;
}
