#pragma once
// "风险测评": the risk questionnaire, a page of the service. The app only loads it and watches its
// navigations: the page ends by navigating to an address outside the trusted hosts that contains
// "callback" and carries the score as the value of its first query parameter, with nothing after
// it (…callback?score=62). The score goes to the delegate and the page closes itself.

#include <memory>
#include <string>
#include <string_view>

#include "base/KTWebPageViewController.h"
#include "kit/ui/TapGuard.h"

namespace kestrova {

class KTEvaluationViewControllerDelegate {
 public:
  virtual ~KTEvaluationViewControllerDelegate() = default;
  virtual void getScore(const std::string& score) = 0;
};

class KTEvaluationViewController : public KTWebPageViewController {
 public:
  // Unlike the public page it builds on, it shows the account's: it leaves when the session ends.
  bool servesAccount() const override { return true; }
  static std::shared_ptr<KTEvaluationViewController> initWithUrlString(std::string urlString);
  std::string className() const override { return "KTEvaluationViewController"; }

  static constexpr const char* kLeaveMessage =
      "您还未完成风险测评，终止测评将不会保存当前的测评进度，确定终止？";

  const std::string& urlString() const { return urlString_; }
  std::string pageAddress() const override { return urlString_; }
  std::weak_ptr<KTEvaluationViewControllerDelegate> delegate;

  void viewDidLoad() override;
  void backAction() override;

  bool webViewShouldStartLoad(kit::WebView& webView, const kit::WebRequest& request,
                              kit::WebNavigationType type) override;

  // One whole number, or one decimal number, with nothing but white space around it.
  static bool isPureInt(std::string_view text);
  static bool isPureFloat(std::string_view text);

  const std::shared_ptr<kit::WebView>& evaluationWebView() const { return webView(); }

 private:
  // Reads the score out of a callback address and hands it on when it is usable.
  void handleCallback(const std::string& address);

  std::string urlString_;
  // The score goes out once: the page closes after it.
  kit::TapGuard scoreGuard_;
};

}  // namespace kestrova
