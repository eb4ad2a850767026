#pragma once

// The users' avatars over HTTP: "GET /icon-<userID>-50-<unix time>" answers
// a 50 × 50 PNG in a colour of the user's own; the time only defeats caches.
// A malformed path gets 404. Tests can hold replies back for a while (to
// play a slow network), fail them, or answer with a body of their choosing.
//
// Threads: the handler runs on the HTTP server's threads; the setters are
// safe from any thread.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "devbroker/DevBrokerServer.h"

namespace devbroker {

class AvatarService {
 public:
  static constexpr const char* kPrefix = "/icon-";
  static constexpr int kSize = 50;
  // The longest a reply may be held back.
  static constexpr std::chrono::milliseconds kMaxDelay{5000};

  explicit AvatarService(DevBrokerServer& server);
  explicit AvatarService(HttpServer& http);
  // Takes its handler off the server, waiting for a request under way.
  ~AvatarService();
  AvatarService(const AvatarService&) = delete;
  AvatarService& operator=(const AvatarService&) = delete;

  // The user ID of an avatar path, nullopt when the path is not one.
  static std::optional<int64_t> userIDOfPath(std::string_view path);
  // A square PNG of one colour.
  static std::string solidPng(int size, uint8_t red, uint8_t green, uint8_t blue);

  void setReplyDelay(std::chrono::milliseconds delay);
  // Answers the next `count` requests with status 503 and no body.
  void failNextRequests(int count) { failures_.store(count); }
  // Answers the next `count` requests with this body (a picture of
  // 5600 x 5600 pixels, say, or no picture at all).
  void answerNextWith(std::string body, int count = 1) {
    std::lock_guard lock(mutex_);
    body_ = std::move(body);
    answersLeft_ = count;
  }
  int requestCount() const { return requests_.load(); }

 private:
  HttpReply answer(const HttpRequest& request);

  HttpServer& http_;
  std::atomic<int64_t> delayMs_{0};
  std::atomic<int> failures_{0};
  std::atomic<int> requests_{0};
  std::mutex mutex_;
  std::string body_;
  int answersLeft_ = 0;
};

}  // namespace devbroker
