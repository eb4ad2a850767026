#pragma once

// The status-bar window lives as long as the process: a case that showed a
// notice lets it run out on its own clock (the notice's end is a timer of
// that clock), so the next case finds both labels free and nothing waiting.

#include "ui/kit/JWStatusBarWindow.h"

namespace kittest {

// Clock time from a notice's start until its window has faded out.
inline constexpr double kNoticeRunsOut =
    2 * JWStatusBarWindow::kSlideDuration + JWStatusBarWindow::kShowDuration + JWStatusBarWindow::kFadeDuration + 0.1;

}  // namespace kittest
