#pragma once
// AES-128-CBC without padding over data that is already whole blocks; the result is Base64 text.
// Key and IV are texts whose bytes, cut or zero-filled to 16, are the key and the IV.
#include <optional>
#include <string_view>

#include "kit/foundation/Bytes.h"

namespace koru {

enum class KORUAESOperation { encrypt = 0, decrypt = 1 };

// The Base64 text of the output, as bytes; none on a cipher error (data not whole blocks).
std::optional<kit::Bytes> AES128Operation(KORUAESOperation operation, const kit::Bytes& data,
                                          std::string_view key, std::string_view iv);
std::optional<kit::Bytes> AES128EncryptWithKey(const kit::Bytes& data, std::string_view key,
                                               std::string_view iv);
std::optional<kit::Bytes> AES128DecryptWithKey(const kit::Bytes& data, std::string_view key,
                                               std::string_view iv);

}  // namespace koru
