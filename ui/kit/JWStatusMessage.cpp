/*
 * Chooses a notice's icon name from its type and the reported system version, which is read again
 * on each call.
 */
#include "ui/kit/JWStatusMessage.h"

#include "ui/kit/JWSystemVersion.h"

std::optional<std::string> JWStatusMessage::imageName() const {
  const bool seven = jwIsSystemVersion7();
  switch (messageType_) {
    case JWStatusMessageTypeSuccess: return seven ? "right_white.png" : "right_gray.png";
    case JWStatusMessageTypeFailure: return seven ? "wrong_white.png" : "wrong_gray.png";
    default: return std::nullopt;
  }
}
