#pragma once
// A key window on a manual clock, and a screen tester on it.

#include <gtest/gtest.h>

#include <memory>

#include "kit/ui/Application.h"
#include "kit/ui/ScreenTester.h"
#include "kit/ui/Window.h"
#include "support/TestSupport.h"

class UiTest : public ::testing::Test {
 protected:
  UiTest() {
    window->makeKeyAndVisible();
    kit::Application::shared().reset();
  }
  ~UiTest() override { window->setRootViewController(nullptr); }

  testsupport::ManualTime time;
  std::shared_ptr<kit::Window> window = std::make_shared<kit::Window>();
  kit::ScreenTester tester{window};
};
