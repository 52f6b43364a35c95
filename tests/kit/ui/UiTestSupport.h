#pragma once
// A key window on a manual clock, and a screen tester on it: the shared screen-test fixture.

#include "support/ScreenTest.h"

using UiTest = testsupport::ScreenTest;
