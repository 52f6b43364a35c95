// A server's certificate, checked for a host name: the first byte is the name's length, the name
// follows, the rest is the certificate. Nothing may crash, and a name holding a NUL or a '*' never
// matches. The rest, read as a certificate's DNS name, must cover the host exactly when a small
// model of the rules says so: whole labels, none empty, the last no number (decimal, octal or
// hexadecimal); a wildcard only as the whole first label, standing for letters, digits and '-', over
// a base of two labels or more that is no public suffix; no bracket in a DNS name.
#include <libpsl.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/security/Certificate.h"

namespace {

// The name's labels in lower case, one trailing dot dropped; none when a label is empty or the
// name holds a NUL or a bracket.
std::optional<std::vector<std::string>> labelsOf(std::string_view name) {
  if (name.find_first_of(std::string_view("\0[]", 3)) != std::string_view::npos) return std::nullopt;
  if (!name.empty() && name.back() == '.') name.remove_suffix(1);
  std::vector<std::string> labels(1);
  for (char c : name) {
    if (c == '.') {
      labels.emplace_back();
    } else {
      labels.back().push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    }
  }
  for (const auto& label : labels)
    if (label.empty()) return std::nullopt;
  return labels;
}

bool holdsStar(const std::string& text) { return text.find('*') != std::string::npos; }

bool publicSuffix(const std::vector<std::string>& labels, size_t from) {
  static const psl_ctx_t* list = [] {
    const psl_ctx_t* latest = psl_latest(nullptr);
    return latest ? latest : psl_builtin();
  }();
  std::string domain;
  for (size_t i = from; i < labels.size(); ++i) domain += (i > from ? "." : "") + labels[i];
  return psl_is_public_suffix2(list, domain.c_str(), PSL_TYPE_ANY) != 0;
}

// A label an address parser reads as a number: decimal or octal digits, or "0x" and hexadecimal
// digits (the label is already in lower case).
bool numeric(const std::string& label) {
  const bool hex = label.size() >= 2 && label[0] == '0' && label[1] == 'x';
  return std::all_of(label.begin() + (hex ? 2 : 0), label.end(),
                     [hex](char c) { return (c >= '0' && c <= '9') || (hex && c >= 'a' && c <= 'f'); });
}

bool hostCharacters(const std::string& label) {
  return std::all_of(label.begin(), label.end(),
                     [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; });
}

bool modelCovers(std::string_view pattern, std::string_view host) {
  const auto hostLabels = labelsOf(host);
  const auto patternLabels = labelsOf(pattern);
  if (!hostLabels || !patternLabels) return false;
  if (numeric(hostLabels->back()) || numeric(patternLabels->back())) return false;
  if (std::any_of(hostLabels->begin(), hostLabels->end(), holdsStar)) return false;
  if ((*patternLabels)[0] != "*") return !holdsStar(std::string(pattern)) && *patternLabels == *hostLabels;
  if (std::any_of(patternLabels->begin() + 1, patternLabels->end(), holdsStar)) return false;
  if (!hostCharacters((*hostLabels)[0])) return false;
  if (patternLabels->size() < 3 || patternLabels->size() != hostLabels->size()) return false;
  if (!std::equal(patternLabels->begin() + 1, patternLabels->end(), hostLabels->begin() + 1)) return false;
  return !publicSuffix(*patternLabels, 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const size_t nameLength = std::min<size_t>(data[0], size - 1);
  const std::string_view name(reinterpret_cast<const char*>(data + 1), nameLength);
  const std::string_view rest(reinterpret_cast<const char*>(data + 1 + nameLength), size - 1 - nameLength);

  // The rules themselves, against the model. An IPv6 host never goes by DNS rules (one with a ':'
  // the model cannot tell from an address is left out); a host of digits and dots is held to them.
  const std::string_view pattern = rest.substr(0, 255);
  if (name.find(':') == std::string_view::npos &&
      kit::Certificate::nameCoversHost(pattern, name) != modelCovers(pattern, name))
    std::abort();

  const kit::Bytes der(data + 1 + nameLength, data + size);
  const auto certificate = kit::Certificate::parse(der);
  if (!certificate) return 0;
  // The certificate is its own anchor: only the name decides.
  const auto trust = certificate->verify(*certificate, name);
  const bool unmatchable =
      name.find('\0') != std::string_view::npos || name.find('*') != std::string_view::npos;
  if (unmatchable && trust.failure == kit::TrustFailure::none) std::abort();
  return 0;
}
