#pragma once
// The start of every screen test: the manual clock and a clean main loop, a fresh application
// object, a key window and a screen tester on it. The window's root screen goes at the end.
//
//   class MyScreenTest : public testsupport::ScreenTest {};
//   TEST_F(MyScreenTest, ...) { show(screen); tester.tap("确定"); tester.pump(0.3); ... }

#include <gtest/gtest.h>

#include <memory>

#include "kit/ui/Application.h"
#include "kit/ui/ScreenTester.h"
#include "kit/ui/ViewController.h"
#include "kit/ui/Window.h"
#include "support/TestSupport.h"

namespace testsupport {

class ScreenTest : public ::testing::Test {
 protected:
  ScreenTest() {
    kit::Application::shared().reset();
    window->makeKeyAndVisible();
  }
  ~ScreenTest() override { window->setRootViewController(nullptr); }

  // Makes `controller` the window's root screen, lets it appear and lays it out.
  template <class Controller>
  std::shared_ptr<Controller> show(std::shared_ptr<Controller> controller) {
    window->setRootViewController(controller);
    tester.pump();
    return controller;
  }

  ManualTime time;
  std::shared_ptr<kit::Window> window = std::make_shared<kit::Window>();
  kit::ScreenTester tester{window};
};

}  // namespace testsupport
