#pragma once
// What every platform module wrapper offers the facade.

#include <string>

namespace orbitra {

class IModule {
 public:
  virtual ~IModule() = default;
  // Hands the platform API key to the module.
  virtual void setApiKey(const std::string& apiKey) = 0;
};

}  // namespace orbitra
