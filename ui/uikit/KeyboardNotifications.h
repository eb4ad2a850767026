#pragma once

// The keyboard will-show and will-hide notifications: a text field posts them
// on the default centre when its input view comes onto the window and when it
// leaves, so a screen can move what sits above the input (a tab strip, a
// form) along with it. A field taking over from another with the same input
// view posts neither: that view stays where it is. The object is the field.
// userInfo: the view's frame before and after the change, in window
// coordinates, and the duration of the move in seconds. Main thread only.

#include <optional>
#include <string_view>

#include "platform/Value.h"
#include "ui/uikit/Geometry.h"

namespace uikit {

inline constexpr const char* UIKeyboardWillShowNotification = "UIKeyboardWillShowNotification";
inline constexpr const char* UIKeyboardWillHideNotification = "UIKeyboardWillHideNotification";
inline constexpr const char* UIKeyboardFrameBeginUserInfoKey = "UIKeyboardFrameBeginUserInfoKey";
inline constexpr const char* UIKeyboardFrameEndUserInfoKey = "UIKeyboardFrameEndUserInfoKey";
inline constexpr const char* UIKeyboardAnimationDurationUserInfoKey = "UIKeyboardAnimationDurationUserInfoKey";

// How long the input view takes to come or go.
inline constexpr double kKeyboardAnimationDuration = 0.25;

// A frame as a userInfo value, and back; a value that is not a frame reads as
// nothing.
platform::Value keyboardFrameValue(const Rect& frame);
std::optional<Rect> keyboardFrameFromUserInfo(const platform::Dictionary& userInfo, std::string_view key);
std::optional<double> keyboardDurationFromUserInfo(const platform::Dictionary& userInfo);

}  // namespace uikit
