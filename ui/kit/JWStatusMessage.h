#pragma once

// One transient notice of the status bar: a line of text and, by its type,
// a success or failure icon.

#include <optional>
#include <string>

enum JWStatusMessageType : int {
  JWStatusMessageTypeNone = 0,
  JWStatusMessageTypeSuccess = 1,
  JWStatusMessageTypeFailure = 2,
};

class JWStatusMessage {
 public:
  JWStatusMessage() = default;
  explicit JWStatusMessage(std::string message, int messageType = JWStatusMessageTypeNone)
      : message_(std::move(message)), messageType_(messageType) {}

  const std::string& message() const { return message_; }
  void setMessage(std::string message) { message_ = std::move(message); }
  int messageType() const { return messageType_; }
  void setMessageType(int type) { messageType_ = type; }
  // What the notice tells of (a market's state, say); empty for none. A
  // notice of a topic takes the place of a waiting one of the same topic, so
  // a state that has changed since is never shown after the new one.
  const std::string& topic() const { return topic_; }
  void setTopic(std::string topic) { topic_ = std::move(topic); }
  // An urgent notice (what became of the user's own data) goes before every
  // waiting notice that is not: a passing state must not hold it back.
  bool isUrgent() const { return urgent_; }
  void setUrgent(bool urgent) { urgent_ = urgent; }
  // The icon's picture, white on system 7 and grey before; none for type 0
  // and unknown types.
  std::optional<std::string> imageName() const;

 private:
  std::string message_;
  int messageType_ = JWStatusMessageTypeNone;
  std::string topic_;
  bool urgent_ = false;
};
