#pragma once
// The sample service's HTTPS identity: a throw-away certificate authority and a server certificate
// for 127.0.0.1 and localhost signed by it, made on first start and never checked in.

#include <filesystem>
#include <optional>
#include <string>

namespace sampleservice {

struct CertificateFiles {
  std::filesystem::path caFile;    // the CA certificate clients trust
  std::filesystem::path certFile;  // the server certificate
  std::filesystem::path keyFile;   // the server's private key (0600)
};

// Reuses a valid set in `folder`, else makes a new one there (the CA's own key is not kept).
// None, with `error` filled, when that fails.
std::optional<CertificateFiles> prepareCertificates(const std::filesystem::path& folder, std::string& error);

}  // namespace sampleservice
