#pragma once
// The `kestrova` simulator: runs the app in a virtual portrait phone and reads commands, one a
// line, from a script or the terminal.

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sampleservice {
class SampleService;
}

namespace lockholder {
class LockHolder;
}

namespace kit {
class ScreenTester;
class Window;
}  // namespace kit

namespace kestrova {
class AppDelegate;
}

namespace kestrova::sim {

struct Options {
  std::filesystem::path dataDir;
  std::filesystem::path script;  // empty: commands from standard input
  bool realTime = false;         // the system clock instead of the manual one
  // Stores another process holds from the start (`--hold`): "keychain", "store", "settings".
  std::vector<std::string> held;
};

// Posted with the payload as user info when `notify` delivers a remote notification.
inline constexpr const char* kRemoteNotificationReceived = "kestrova.sim.remoteNotification";

class Simulator {
 public:
  Simulator(Options options, std::ostream& out, std::ostream& err);
  ~Simulator();

  // Starts the service (unless the environment names the hosts) and launches the app.
  bool start();
  // Runs one command line; false when it failed (the message went to the error stream).
  bool execute(const std::string& line);
  bool quitRequested() const { return quit_; }
  // Runs every command of `in`; in script mode the first failure ends the run. At a terminal
  // (`prompt`) each command is asked for with "kestrova> ".
  int run(std::istream& in, bool stopOnError, bool prompt = false);

  static std::string help();
  // Whether `name` is a store `hold` and `--hold` can hold: keychain, store or settings.
  static bool isHoldable(const std::string& name);

 private:
  using Command = std::function<bool(const std::vector<std::string>& args)>;
  void addCommands();
  void launchApp();
  void installLoopbackAnswers(const std::string& httpHost, const std::string& forumHost);
  // Advances the clock (manual) or lets real time pass, running what falls due.
  void pass(double seconds);
  // Waits (up to 5 s of real time, the clock moving) until `done` holds, as a person would for a
  // page or an answer; false when it never did.
  bool waitUntil(const std::function<bool()>& done);
  bool fail(const std::string& message);
  // Another process takes the lock of the device's store `name`, as the tests' holders do.
  bool holdStore(const std::string& name);
  bool releaseStore(const std::string& name);
  // The app's exchanges under way that wait for an answer the service holds (`hold`).
  size_t exchangesHeld() const;

  Options options_;
  std::ostream& out_;
  std::ostream& err_;
  std::unique_ptr<sampleservice::SampleService> service_;
  // The device's stores another process holds now, by name.
  std::map<std::string, std::unique_ptr<lockholder::LockHolder>> heldStores_;
  // The service's log ("METHOD PATH" each) when the script last said `mark`.
  std::vector<std::string> marked_;
  std::map<std::string, Command> commands_;
  std::shared_ptr<kestrova::AppDelegate> appDelegate_;
  std::shared_ptr<kit::Window> window_;
  std::unique_ptr<kit::ScreenTester> tester_;
  std::string line_;  // the command line being run
  int launchState_ = -1;
  bool quit_ = false;
};

}  // namespace kestrova::sim
