#pragma once

// Screens on the trade session fixture: the development broker's session
// (tests/support/SessionFixture.h) under the headless Qt application of the
// UI tests, on a 320 × 480 screen, with the manual clock moved a frame at a
// time. Suites add their own screen scale, windows and notifications.

#include <algorithm>
#include <chrono>
#include <cmath>

#include "tests/support/SessionFixture.h"
#include "tests/ui/support/UiTest.h"
#include "ui/uikit/Screen.h"

namespace uitest {

class SessionUiTest : public sessiontest::SessionFixture {
 protected:
  void SetUp() override {
    application();
    SessionFixture::SetUp();
    if (HasFatalFailure()) return;
    uikit::Screen::setBounds({320, 480});
  }

  // Moves the manual clock on `seconds` in frames of 1/60 s (the last one
  // cut short), running what falls due on the main queue after each.
  void frames(double seconds) {
    const auto frame = std::chrono::nanoseconds(16666667);
    const auto total = std::chrono::nanoseconds(std::llround(seconds * 1e9));
    for (auto done = std::chrono::nanoseconds(0); done < total; done += frame) {
      clock_->advance(std::chrono::duration<double>(std::min(frame, total - done)));
      main_->runUntilIdle();
    }
  }
};

}  // namespace uitest
