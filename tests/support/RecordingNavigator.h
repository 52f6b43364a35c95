#pragma once
// A navigator for tests. It records every request; it answers a name with the answer a test gave
// it, else with the navigator behind it (the app's, for a test that wants the real screens), else
// with none. ScopedNavigator installs one for a test's time and puts back what was there.

#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <variant>
#include <vector>

#include "base/Navigator.h"

namespace testsupport {

class RecordingNavigator : public kestrova::Navigator {
 public:
  using Screen = std::shared_ptr<kit::ViewController>;

  explicit RecordingNavigator(std::shared_ptr<kestrova::Navigator> behind = nullptr)
      : behind_(std::move(behind)) {}

  // Answers every request of this name; an empty answer gives none.
  template <class Request>
  void on(std::function<Screen(const Request&)> answer) {
    const auto index = kestrova::ScreenRequest(Request{}).index();
    if (!answer) {
      answers_[index] = [](const kestrova::ScreenRequest&) { return Screen(); };
      return;
    }
    answers_[index] = [answer = std::move(answer)](const kestrova::ScreenRequest& request) {
      return answer(std::get<Request>(request));
    };
  }
  // These names are answered by `other` (the app's own screens for some names, none for the rest).
  template <class... Requests>
  void answerFrom(const std::shared_ptr<kestrova::Navigator>& other) {
    (on<Requests>([other](const Requests& request) { return other->screen(request); }), ...);
  }
  // This name goes to the navigator behind again.
  template <class Request>
  void reset() {
    answers_.erase(kestrova::ScreenRequest(Request{}).index());
  }

  Screen screen(const kestrova::ScreenRequest& request) override {
    requests.push_back(request);
    if (auto found = answers_.find(request.index()); found != answers_.end()) return found->second(request);
    return behind_ ? behind_->screen(request) : nullptr;
  }

  // The requests of one name, in order.
  template <class Request>
  std::vector<Request> asked() const {
    std::vector<Request> out;
    for (const auto& request : requests) {
      if (const auto* r = std::get_if<Request>(&request)) out.push_back(*r);
    }
    return out;
  }

  std::vector<kestrova::ScreenRequest> requests;

 private:
  std::shared_ptr<kestrova::Navigator> behind_;
  std::map<size_t, std::function<Screen(const kestrova::ScreenRequest&)>> answers_;
};

class ScopedNavigator {
 public:
  explicit ScopedNavigator(std::shared_ptr<kestrova::Navigator> behind = nullptr)
      : saved_(kestrova::installedNavigator()),
        navigator_(std::make_shared<RecordingNavigator>(std::move(behind))) {
    kestrova::installNavigator(navigator_);
  }
  ~ScopedNavigator() { kestrova::installNavigator(saved_); }
  ScopedNavigator(const ScopedNavigator&) = delete;
  ScopedNavigator& operator=(const ScopedNavigator&) = delete;

  RecordingNavigator* operator->() const { return navigator_.get(); }
  RecordingNavigator& operator*() const { return *navigator_; }
  const std::shared_ptr<RecordingNavigator>& get() const { return navigator_; }

 private:
  std::shared_ptr<kestrova::Navigator> saved_;
  std::shared_ptr<RecordingNavigator> navigator_;
};

}  // namespace testsupport
