#pragma once
// The insurance screens' two configurable texts. Each is read from the environment, else from the
// package description, else it takes its default.

#include <string>

namespace kestrova {

class InsuranceSettings {
 public:
  InsuranceSettings() = delete;
  // The service hotline named when an insurer account could not be opened.
  static std::string serviceHotline();
  // The product's web site, where a policy document can be downloaded.
  static std::string webSiteHost();
};

}  // namespace kestrova
