#include <signal.h>
#include <unistd.h>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>

#include "kit/foundation/AppFolders.h"
#include "sim/Simulator.h"

int main(int argc, char** argv) {
  // The app and the in-process sample service write to sockets their peers may have closed: that
  // write fails, the simulator lives on.
  ::signal(SIGPIPE, SIG_IGN);
  kestrova::sim::Options options;
  bool realTimeGiven = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::cout << kestrova::sim::Simulator::help();
      return 0;
    } else if (arg == "--data-dir" && i + 1 < argc) {
      options.dataDir = argv[++i];
    } else if (arg == "--script" && i + 1 < argc) {
      options.script = argv[++i];
    } else if (arg == "--hold" && i + 1 < argc) {
      const std::string name = argv[++i];
      if (!kestrova::sim::Simulator::isHoldable(name)) {
        std::cerr << "kestrova: --hold keychain|store|settings, not " << name << "\n";
        return 2;
      }
      options.held.push_back(name);
    } else if (arg == "--real-time") {
      options.realTime = realTimeGiven = true;
    } else {
      std::cerr << "kestrova: unknown argument " << arg << "\n" << kestrova::sim::Simulator::help();
      return 2;
    }
  }
  if (options.dataDir.empty()) options.dataDir = kit::AppFolders::dataDir();
  // A person at a terminal gets real time; scripts run on the manual clock.
  const bool interactive = options.script.empty() && isatty(STDIN_FILENO);
  if (interactive && !realTimeGiven) options.realTime = true;

  kestrova::sim::Simulator simulator(options, std::cout, std::cerr);
  if (!simulator.start()) return 1;
  int code = 0;
  if (!options.script.empty()) {
    std::ifstream script(options.script);
    if (!script) {
      std::cerr << "kestrova: cannot read " << options.script << "\n";
      return 2;
    }
    code = simulator.run(script, true);
  } else {
    if (interactive) std::cout << "kestrova: type help for the commands, quit to end\n";
    code = simulator.run(std::cin, !interactive, interactive);
  }
  // The phone ends an app without unwinding it: work still running on the global queue (a request
  // on the wire) must not meet the process's shared objects half destroyed. Everything the app
  // keeps is on disk by now (defaults, keychain and store writes are synchronous).
  std::cout.flush();
  std::cerr.flush();
  std::_Exit(code);
}
