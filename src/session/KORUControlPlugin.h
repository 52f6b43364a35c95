#pragma once
// The page's "finish" command: the screen that shows the page steps back one screen.

#include <memory>

#include "kit/ui/ViewController.h"
#include "passport/KORUPlugin.h"

namespace kestrova {

class KORUControlPlugin : public koru::KORUPlugin {
 public:
  KORUControlPlugin();

  // Pops the top screen of the screen's navigation controller, then answers the page.
  void finish(const koru::KORUInvokeCommand& command);

  // The screen that installed the plugin; not owned (the screen owns the web view, which owns us).
  std::shared_ptr<kit::ViewController> webViewController() const { return webViewController_.lock(); }
  void setWebViewController(std::weak_ptr<kit::ViewController> controller) {
    webViewController_ = std::move(controller);
  }

 private:
  std::weak_ptr<kit::ViewController> webViewController_;
};

}  // namespace kestrova
