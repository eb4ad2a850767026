/*
 * Packs a frame into a dictionary of four numbers for a notification's userInfo, and reads frames
 * and durations back out. The readers return nothing when a key is absent or its value cannot be
 * read as the expected kind, so callers must check before use.
 */
#include "ui/uikit/KeyboardNotifications.h"

namespace uikit {

platform::Value keyboardFrameValue(const Rect& frame) {
  return platform::Dictionary{{"x", frame.origin.x},
                              {"y", frame.origin.y},
                              {"width", frame.size.width},
                              {"height", frame.size.height}};
}

std::optional<Rect> keyboardFrameFromUserInfo(const platform::Dictionary& userInfo, std::string_view key) {
  const platform::Value* value = userInfo.find(key);
  const platform::Dictionary* dict = value ? value->asDictionary() : nullptr;
  if (!dict) return std::nullopt;
  // The names asked for must match the keys that keyboardFrameValue writes.
  auto part = [dict](std::string_view name) -> std::optional<double> {
    const platform::Value* v = dict->find(name);
    return v ? v->asDouble() : std::nullopt;
  };
  const auto x = part("x"), y = part("y"), w = part("width"), h = part("height");
  // A frame with a part missing counts as no frame, rather than one with zeros filled in.
  if (!x || !y || !w || !h) return std::nullopt;
  return Rect{*x, *y, *w, *h};
}

std::optional<double> keyboardDurationFromUserInfo(const platform::Dictionary& userInfo) {
  const platform::Value* value = userInfo.find(UIKeyboardAnimationDurationUserInfoKey);
  return value ? value->asDouble() : std::nullopt;
}

}  // namespace uikit
