#pragma once
// Small helpers shared by the test programs.

#include <filesystem>
#include <cstdlib>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include "kit/dispatch/Dispatch.h"

namespace testsupport {

// A fresh folder under the system temp folder, removed with its contents at the end.
class TempDir {
 public:
  TempDir() {
    std::random_device rd;
    path_ = std::filesystem::temp_directory_path() /
            ("kestrova-test-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Sets an environment variable for the life of the object, then puts back what was there.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnvironment() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// Installs a manual clock and a clean main run loop bound to the test's thread; puts the
// system clock back afterwards. Time moves only through fastForward and settle, which run timers
// and main-queue tasks in the order they fall due (the screen tester's pump is the same forward).
class ManualTime {
 public:
  ManualTime() : clock_(std::make_shared<kit::ManualClock>()) {
    kit::RunLoop::main().reset();
    kit::RunLoop::main().bindToCurrentThread();
    kit::setClock(clock_);
  }
  ~ManualTime() {
    kit::RunLoop::main().reset();
    kit::setClock(std::make_shared<kit::SystemClock>());
  }
  ManualTime(const ManualTime&) = delete;
  ManualTime& operator=(const ManualTime&) = delete;

  kit::ManualClock& clock() { return *clock_; }
  // Lets `seconds` pass; fastForward() alone runs what is due now.
  void fastForward(double seconds = 0) { kit::RunLoop::main().fastForward(kit::secondsF(seconds)); }
  // Runs until no task or timer is left; false when `limitSeconds` pass first.
  [[nodiscard]] bool settle(double limitSeconds = 600) {
    return kit::RunLoop::main().settle(kit::secondsF(limitSeconds));
  }

 private:
  std::shared_ptr<kit::ManualClock> clock_;
};

}  // namespace testsupport
