#pragma once
// A phone for the insurance tests: the catalogue phone (sample service, manual clock, window) with
// a driver that runs a purchase chain on the clock: each exchange is awaited until it has come
// back, each pause between polls passes on the manual clock.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "app/AppNavigator.h"
#include "app/products/ProductsTestSupport.h"
#include "kit/dispatch/RunLoop.h"
#include "kit/ui/Toast.h"
#include "support/Answers.h"
#include "support/RecordingNavigator.h"

namespace insurancetest {

// The app's screens for the names the insurance screens open and are opened by; every other name
// has none, as when only the insurance screens are installed.
inline void answerInsuranceScreens(testsupport::RecordingNavigator& navigator) {
  namespace screens = kestrova::screens;
  navigator.answerFrom<screens::InsuranceDetail, screens::InsuranceNotes, screens::InsuranceBuy,
                       screens::TransationResult, screens::RiskEvaluationResult, screens::UploadIdCard,
                       screens::HoldingLists, screens::InsuranceHolding, screens::InsuranceOrder>(
      std::make_shared<kestrova::AppNavigator>());
}

class InsuranceTest : public productstest::ProductsTest {
 protected:
  void SetUp() override {
    productstest::ProductsTest::SetUp();
    holdSession();
    start_ = kit::clock().now();
  }
  // Clock seconds since the test began.
  double seconds() const { return std::chrono::duration<double>(kit::clock().now() - start_).count(); }

  // Runs until `finished`: whenever the chain's exchanges have come back and their answers are
  // handled (nothing left on the global queue, the main queue drained), 5 s of the clock pass, the
  // pause before its next poll. It waits for the answers, not for a time: a loaded machine only
  // takes longer (the bound is for a chain that never answers). The clock never moves while an
  // exchange is under way.
  bool drive(const std::function<bool()>& finished, int maxSteps = 60) {
    for (int i = 0; i < maxSteps; ++i) {
      if (!testsupport::answersHandled(tester, kNeverAnswered)) return false;
      if (finished()) return true;
      tester.pump(5);
    }
    return finished();
  }
  // For screens, whose animations and overlays keep timers of their own: whenever anything waits
  // on the clock, 5 s pass (the chain's timing is then not exact).
  bool driveScreen(const std::function<bool()>& finished, int maxSteps = 60) {
    for (int i = 0; i < maxSteps; ++i) {
      if (!tester.pumpUntil([&] { return finished() || kit::RunLoop::main().timerCount() > 0; },
                            std::chrono::seconds(30))) {
        return false;
      }
      if (finished()) return true;
      tester.pump(5);
    }
    return finished();
  }

  // A path whose answers follow a script of result codes (the last one repeats); records the clock
  // second of each request.
  struct Script {
    explicit Script(std::vector<int> c, std::string e = "") : codes(std::move(c)), extra(std::move(e)) {}
    std::vector<int> codes;
    std::string extra;  // more JSON members of every answer, after a comma
    std::vector<double> at;
  };
  void script(const std::string& method, const std::string& path, Script& s) {
    service.on(method, path, [this, &s](const sampleservice::RecordedRequest&) {
      std::lock_guard lock(mutex_);
      const size_t n = s.at.size();
      s.at.push_back(seconds());
      const int code = s.codes.empty() ? 0 : s.codes[std::min(n, s.codes.size() - 1)];
      std::string body = R"({"ret":")" + std::to_string(code) + R"(","ret_msg":"msg)" + std::to_string(code) + "\"";
      if (!s.extra.empty()) body += "," + s.extra;
      return sampleservice::Answer::json(body + "}");
    });
  }

  // The texts of the toasts showing now (and lets them go).
  std::vector<std::string> toasts() {
    std::vector<std::string> texts;
    for (const auto& toast : kit::Toast::toastsIn(*window)) texts.push_back(toast->text());
    tester.pump(4);
    return texts;
  }
  // Pushes `screen` onto the test's navigation stack and lets it load.
  template <class Screen>
  std::shared_ptr<Screen> push(std::shared_ptr<Screen> screen) {
    root->pushViewController(screen, false);
    tester.pump(0.5);
    return screen;
  }

  // A bound of real time reached only by work that never comes back.
  static constexpr std::chrono::minutes kNeverAnswered{5};

  std::mutex mutex_;
  kit::Clock::TimePoint start_;
};

}  // namespace insurancetest
