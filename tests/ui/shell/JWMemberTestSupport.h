#pragma once

// The shell's member screens against the development broker's member API in
// process: the broker's HTTP server on loopback, the web host pointed at it,
// a web session of the test's choosing for the screen it builds, and the log
// recorded.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "devbroker/HttpServer.h"
#include "devbroker/MemberService.h"
#include "platform/Log.h"
#include "tests/ui/shell/ShellTestSupport.h"
#include "ui/uikit/ActionSheet.h"
#include "ui/shell/JWMemberWebAPI.h"

namespace shelltest {

// Records what the log says while alive.
class MemberLogCapture {
 public:
  MemberLogCapture() {
    id_ = platform::log::addRecordHook([this](const platform::log::Record& r) {
      std::lock_guard lock(mutex_);
      messages_.push_back(r.message);
    });
  }
  ~MemberLogCapture() { platform::log::removeRecordHook(id_); }
  bool anyContains(const std::string& text) {
    platform::log::flush();
    std::lock_guard lock(mutex_);
    for (const auto& m : messages_)
      if (m.find(text) != std::string::npos) return true;
    return false;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> messages_;
  int id_ = 0;
};

class MemberTest : public ShellTest {
 protected:
  static constexpr int64_t kUserID = 880001;
  // A web session key with the characters a query must escape.
  static constexpr const char* kSessionKey = "k+y/ab==";

  void SetUp() override {
    ShellTest::SetUp();
    ASSERT_TRUE(http_.start());
    pointWebHostAt(http_.url(""));
  }
  void TearDown() override {
    if (auto sheet = uikit::ActionSheet::visibleSheet()) sheet->dismissWithClickedButtonIndex(-1, false);
    advance(1.0);
    ShellTest::TearDown();
    http_.stop();
  }
  // The session a screen under test reads: `user` with the test's key.
  static jwmember::SessionSource sessionOf(int64_t user = kUserID) {
    return [user] { return jwmember::Session{user, kSessionKey}; };
  }
  void pointWebHostAt(const std::string& host) { servers().setWebHost(host); }
  // A host where nothing listens: a server started and stopped.
  static std::string closedHost() {
    devbroker::HttpServer closed;
    EXPECT_TRUE(closed.start());
    const std::string url = closed.url("");
    closed.stop();
    return url;
  }

  devbroker::HttpServer http_;
  devbroker::MemberService members_{http_};
};

}  // namespace shelltest
