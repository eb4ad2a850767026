#include "ui/uikit/TextInput.h"

#include <utility>

namespace uikit {

namespace {
// Main thread only.
TextInput::Listener& listener() {
  static TextInput::Listener instance;
  return instance;
}
}  // namespace

TextInput::~TextInput() = default;

void TextInput::setListener(Listener l) { listener() = std::move(l); }

void TextInput::notifyInputMethod(Change change) {
  // A copy: the listener may replace itself.
  if (auto l = listener()) l(*this, change);
}

}  // namespace uikit
