#pragma once
// Whether the device has a usable network, as the flags of the zero address would say.

#include <cstdint>
#include <optional>

namespace kit {

class Reachability {
 public:
  enum Flags : uint32_t {
    kTransientConnection = 1u << 0,
    kReachable = 1u << 1,
    kConnectionRequired = 1u << 2,
  };

  // The flags for the zero IPv4 address, or none when they cannot be read.
  static std::optional<uint32_t> flagsForAnyAddress();

  // Replaces the machine's answer (tests, the simulator's network switch); none restores it.
  static void forceFlags(std::optional<std::optional<uint32_t>> flags);
};

}  // namespace kit
