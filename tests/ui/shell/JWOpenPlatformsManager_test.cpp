// The open-platform manager against the development broker's HTTP server:
// the exact queries and the multipart share as the broker receives them,
// how answers, refusals, transport failures and time-outs come back, the
// open-ID check timer and its bound, and a released manager that stays quiet.

#include "ui/shell/JWOpenPlatformsManager.h"

#include "ui/shell/JWAppDelegate.h"

#include <gtest/gtest.h>

#include <QImage>

#include <nlohmann/json.hpp>

#include <mutex>

#include "devbroker/HttpServer.h"
#include "devbroker/OpenPlatformService.h"
#include "engine/core/JQAppData.h"
#include "engine/root/JQTradeService.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "ui/kit/JWStatusBarWindow.h"
#include "tests/ui/support/EngineUiTest.h"

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;
constexpr const char* kOpenPlatformsKey = "ab+/c==";  // Base64 with every character that needs escaping

// Each client takes a picture only while `installed` holds.
struct OpenPlatformsQQ : JWQQClient {
  // These point at the fixture's own counters and flag. Because the flag is read through a
  // pointer, a case can change it after the manager has made its client.
  int* authorisations;
  int* sent;
  const bool* installed;
  OpenPlatformsQQ(int* count, int* s, const bool* i) : authorisations(count), sent(s), installed(i) {}
  // Only counts the request and never calls the handler, so a case that wants a binding has to
  // call bindingOpenID() itself.
  void authorize(const std::vector<std::string>&, AuthorisationHandler) override { ++*authorisations; }
  // The result tells the manager whether a client took the picture, and the count rises only when
  // one did.
  bool sendImage(const std::string&, const std::string&, const std::string&) override {
    if (*installed) ++*sent;
    return *installed;
  }
};
struct OpenPlatformsWeChat : JWWeChatClient {
  // Keeps the scene numbers rather than a count, so a case can tell the session, scene 0, from the
  // timeline, scene 1.
  std::vector<int>* scenes;
  const bool* installed;
  OpenPlatformsWeChat(std::vector<int>* s, const bool* i) : scenes(s), installed(i) {}
  void registerApp(const std::string&) override {}
  bool sendImage(const std::string&, const uikit::Image&, const std::string&, int scene) override {
    if (*installed) scenes->push_back(scene);
    return *installed;
  }
};

// Runs the real manager against a local HTTP server. Requests leave through the manager, the
// broker records them, and the answers come back as notifications collected in posted_. Two times
// are involved: time-outs and check intervals follow the clock that cases advance, while network
// answers need a real wait through waitFor() or exchange().
class OpenPlatformsTest : public uitest::EngineUiTest {
 protected:
  // The log hook is installed before anything talks to the server, so records of the first request
  // are caught too. The server has to be started before its URL goes into the settings.
  void SetUp() override {
    EngineUiTest::SetUp();
    // The notices would animate on into the next suites.
    JWStatusBarWindow::disableToAppear(true);
    // Every record of the run, to check no secret reaches the log.
    logHook_ = platform::log::addRecordHook([this](const platform::log::Record& r) {
      // Records may be logged by other threads than the one that runs the case, so the list is
      // guarded.
      std::lock_guard lock(logMutex_);
      logged_.push_back(r.message);
    });
    ASSERT_TRUE(http_.start());
    JWOpenPlatformsManager::Settings settings;
    settings.apiBaseURL = http_.url("/mobile/");
    settings.session = [] { return JWOpenPlatformsManager::Session{42, kOpenPlatformsKey}; };
    // The factories hand out pointers to members of this fixture, so the manager and its clients
    // have to be gone before the fixture is destroyed.
    settings.makeQQClient = [this] {
      return std::make_unique<OpenPlatformsQQ>(&authorisations_, &qqPictures_, &clientsInstalled_);
    };
    settings.makeWeChatClient = [this] {
      return std::make_unique<OpenPlatformsWeChat>(&weChatScenes_, &clientsInstalled_);
    };
    // The application's delegate, handed the case's settings.
    delegate_ = JWAppDelegate::create(JWAppDelegate::Services{.openPlatforms = settings});
    // A manager left from earlier would still have the settings it was made with. After the
    // release, the next call builds one with those the delegate was just given.
    JWOpenPlatformsManager::releaseSharedInstance();
    manager_ = JWOpenPlatformsManager::sharedInstance();
    // The three kinds of answer share one list in order of arrival; postedNamed() separates them
    // again.
    for (const char* name : {kNotifyCheckOpenIDResultRespons, kNotifySharedResultRespons, kNotifySharedBindResponse})
      tokens_.push_back(platform::NotificationCenter::defaultCenter().addObserver(
          name, nullptr, [this](const platform::Notification& n) { posted_.push_back(n); }));
  }
  // The observers go first, so nothing posted during the teardown is added to the list. The log is
  // flushed while the hook is still installed, since records still queued would otherwise escape
  // the check for secrets.
  void TearDown() override {
    tokens_.clear();
    manager_.reset();
    platform::log::flush();
    platform::log::removeRecordHook(logHook_);
    {
      std::lock_guard lock(logMutex_);
      for (const auto& message : logged_)
        for (const char* secret : {kOpenPlatformsKey, "ab%2B%2Fc%3D%3D", "tok+en", "tok%2Ben", "login-token"})
          EXPECT_EQ(message.find(secret), std::string::npos) << message;
    }
    // The fixture's own reference is already gone, so this drops the shared one before the
    // delegate and the server are taken down.
    JWOpenPlatformsManager::releaseSharedInstance();
    delegate_.reset();
    http_.stop();
    JWStatusBarWindow::hide();
    // Appearing is allowed again only after hide() has removed what the case left, so the next
    // suite starts with a quiet bar.
    JWStatusBarWindow::disableToAppear(false);
    EngineUiTest::TearDown();
  }
  // Runs `send`, waits until its request has been answered, and returns what the broker received.
  devbroker::HttpRequest exchange(const std::function<void()>& send) {
    // Taken before sending, so that requests from earlier exchanges do not satisfy the wait.
    const auto before = http_.receivedCount();
    send();
    pump();
    // Both conditions are needed: the broker counts a request when it receives it, which is before
    // the manager has dealt with the answer.
    EXPECT_TRUE(waitFor([&] { return http_.receivedCount() > before && manager_->requestsInFlight() == 0; }));
    const auto received = http_.received();
    // The latest request received. An empty one is returned when none came, so a caller's
    // comparisons fail instead of reading past the end of the list.
    return received.empty() ? devbroker::HttpRequest{} : received.back();
  }
  // Returns copies in order of arrival, so back() on the result is the newest.
  std::vector<platform::Notification> postedNamed(const std::string& name) const {
    std::vector<platform::Notification> out;
    for (const auto& n : posted_)
      if (n.name == name) out.push_back(n);
    return out;
  }
  // A small picture of one opaque colour: enough for the encoder to produce a real JPEG, and quick
  // to send.
  static uikit::Image picture() {
    QImage pixels(8, 6, QImage::Format_ARGB32);
    pixels.fill(QColor(200, 40, 30));
    return uikit::Image(pixels, 1);
  }

  // Has to stand before the service, which takes a reference to it when constructed.
  devbroker::HttpServer http_;
  devbroker::OpenPlatformService service_{http_};
  std::shared_ptr<JWAppDelegate> delegate_;
  // A second owner beside the shared instance. The manager is destroyed only when both references
  // are gone, and the case about a released manager drops both.
  std::shared_ptr<JWOpenPlatformsManager> manager_;
  std::vector<platform::ObserverToken> tokens_;
  std::vector<platform::Notification> posted_;
  int authorisations_ = 0;
  int qqPictures_ = 0;
  std::vector<int> weChatScenes_;
  // Read by both clients at each share, so setting it to false acts as if neither application were
  // installed.
  bool clientsInstalled_ = true;
  int logHook_ = 0;
  std::mutex logMutex_;
  std::vector<std::string> logged_;
};

TEST_F(OpenPlatformsTest, EveryQueryIsEscapedOnceAndArrivesIntact) {
  // The session key escaped once: + becomes %2B, / becomes %2F and = becomes %3D. Escaping it
  // twice would turn %2B into %252B and fail the comparison.
  const std::string key = "ab%2B%2Fc%3D%3D";
  struct Case {
    const char* what;
    std::function<void(JWOpenPlatformsManager&)> send;
    const char* path;
    std::string rawQuery;
    Pairs decoded;
  } cases[] = {
      {"check", [](auto& m) { m.checkOpenIDWhetherActivatedWithOpenID("o&token_type=sina", "qq", false); },
       "/mobile/check-openid", "openid=o%26token_type%3Dsina&token_type=qq&",
       {{"openid", "o&token_type=sina"}, {"token_type", "qq"}}},
      {"bound", [](auto& m) { m.getWhetherBindingOpenPlatforms(); }, "/mobile/get-binded-platform",
       "user_id=42&web_session_key=" + key + "&", {{"user_id", "42"}, {"web_session_key", kOpenPlatformsKey}}},
      {"nickname", [](auto& m) { m.getUserInfoWithSharedType(JWSharedTypeSinaWeibo); }, "/mobile/get-multi-info",
       "user_id=42&web_session_key=" + key + "&token_type=sina&",
       {{"user_id", "42"}, {"web_session_key", kOpenPlatformsKey}, {"token_type", "sina"}}},
      {"bind", [](auto& m) { m.bindingOpenID("id 1", "tok+en&x", JWBindTypeQQ); }, "/mobile/bind-token",
       "user_id=42&web_session_key=" + key + "&token_type=qq&openid=id%201&access_token=tok%2Ben%26x&",
       {{"user_id", "42"},
        {"web_session_key", kOpenPlatformsKey},
        {"token_type", "qq"},
        {"openid", "id 1"},
        {"access_token", "tok+en&x"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto seen = exchange([&] { c.send(*manager_); });
    EXPECT_EQ(seen.method, "GET");
    EXPECT_EQ(seen.path, c.path);
    // The raw query pins the exact bytes, including the closing &, while the decoded pairs show
    // that the broker gets the original values back. In the first case an & inside the open ID
    // must not start a second token_type parameter.
    EXPECT_EQ(seen.rawQuery, c.rawQuery);
    EXPECT_EQ(seen.queryPairs, c.decoded);
  }
  // Nicknames exist only for Tencent and Sina Weibo.
  const auto before = http_.receivedCount();
  // Neither this call nor the one with bind type 0 may send anything, so the in-flight count is
  // still zero right after them and the broker's count has not moved.
  manager_->getUserInfoWithSharedType(JWSharedTypeQZone);
  manager_->bindingOpenID("x", "y", 0);
  EXPECT_EQ(manager_->requestsInFlight(), 0u);
  EXPECT_EQ(http_.receivedCount(), before);
}

TEST_F(OpenPlatformsTest, TheMultipartBodyIsLaidOutByteForByte) {
  // The picture bytes contain a zero, so the string is built with an explicit length of 4; from
  // the literal alone it would stop before the zero and hold three bytes.
  const std::string body =
      JWOpenPlatformsManager::multipartBody({{"user_id", "-7"}, {"content", ""}}, std::string("\xFF\xD8\x00\x01", 4));
  // The empty content still gets its headers, the blank line and an empty line of its own. The
  // last boundary ends with two hyphens and no line break after them.
  const std::string expected = std::string(
                                   "--0xKhTmLbOuNdArY\r\n"
                                   "Content-Disposition: form-data; name=\"user_id\"\r\n\r\n"
                                   "-7\r\n"
                                   "--0xKhTmLbOuNdArY\r\n"
                                   "Content-Disposition: form-data; name=\"content\"\r\n\r\n"
                                   "\r\n"
                                   "--0xKhTmLbOuNdArY\r\n"
                                   "Content-Disposition: form-data; name=\"img\"; filename=\"quelmo\"\r\n"
                                   "Content-Type: image/jpge,image/gif, image/jpeg, image/pjpeg, image/pjpeg\r\n\r\n") +
                               std::string("\xFF\xD8\x00\x01", 4) + "\r\n--0xKhTmLbOuNdArY--";
  EXPECT_EQ(body, expected);
}

TEST_F(OpenPlatformsTest, AShareArrivesAsPartsInOrderWithTheEncodersPicture) {
  manager_->setBigImage(picture());
  manager_->setContentString("今天赚了 & more\r\n");
  // Encoded before the share is sent, because the manager forgets its picture once a share has
  // gone through.
  const std::string jpeg = JWOpenPlatformsManager::jpegData(manager_->bigImage());
  const auto seen = exchange([&] { manager_->sharedMessageDirectlyWithSharedType(JWSharedTypeSinaWeibo); });
  EXPECT_EQ(seen.method, "POST");
  EXPECT_EQ(seen.path, "/mobile/post-share");
  ASSERT_NE(seen.header("Content-Type"), nullptr);
  EXPECT_EQ(*seen.header("Content-Type"), "multipart/form-data; boundary=0xKhTmLbOuNdArY");
  // Guards the next line as well: two bytes are needed for the marker that starts a JPEG stream.
  ASSERT_GT(jpeg.size(), 2u);
  EXPECT_EQ(jpeg.substr(0, 2), "\xFF\xD8");  // a JPEG stream
  // Four text fields and the picture. Their order is checked too, since the loop compares them by
  // position.
  ASSERT_EQ(seen.parts.size(), 5u);
  const std::vector<std::pair<std::string, std::string>> fields = {
      {"user_id", "42"}, {"web_session_key", kOpenPlatformsKey}, {"content", "今天赚了 & more\r\n"}, {"token_type", "sina"}};
  for (std::size_t i = 0; i < fields.size(); ++i) {
    EXPECT_EQ(seen.parts[i].name, fields[i].first);
    EXPECT_EQ(seen.parts[i].content, fields[i].second);
  }
  EXPECT_EQ(seen.parts[4].name, "img");
  EXPECT_EQ(seen.parts[4].fileName, "quelmo");
  EXPECT_EQ(seen.parts[4].content, jpeg);
  // QQ zone and Tencent Weibo go as "qq"; an empty text still sends its part.
  manager_->setContentString("");
  const auto qq = exchange([&] { manager_->sharedMessageDirectlyWithSharedType(JWSharedTypeQZone); });
  ASSERT_EQ(qq.parts.size(), 5u);
  EXPECT_EQ(qq.parts[2].content, "");
  EXPECT_EQ(qq.parts[3].content, "qq");
}

TEST_F(OpenPlatformsTest, APictureIsUsedByOneShareOnly) {
  // Straight to a platform: the picture goes, and is forgotten.
  manager_->setBigImage(picture());
  // A WeChat share goes straight to the client and not through the web API, so no waiting action
  // is needed and null is passed.
  manager_->sendSharedType(JWSharedTypeWeChatTimeline, nullptr);
  EXPECT_EQ(weChatScenes_, std::vector<int>{1});
  EXPECT_TRUE(manager_->bigImage().isNull());
  // Both forms of the picture have to go, or the next share could send an old thumbnail with a new
  // picture.
  EXPECT_TRUE(manager_->thumbImage().isNull());
  // Through the web API: kept for another try while the server refuses it,
  // forgotten once it went through.
  manager_->setBigImage(picture());
  service_.setFault("post-share", devbroker::OpenPlatformService::Fault::Refused);
  exchange([&] { manager_->sharedMessageDirectlyWithSharedType(JWSharedTypeSinaWeibo); });
  pump();
  EXPECT_FALSE(manager_->bigImage().isNull());
  service_.setFault("post-share", devbroker::OpenPlatformService::Fault::None);
  // No picture is set again before this try. It sends the one that was kept after the refusal,
  // which is the reason for keeping it.
  exchange([&] { manager_->sharedMessageDirectlyWithSharedType(JWSharedTypeSinaWeibo); });
  // One result for the refused try and one for this one. The picture may be checked only after the
  // second has been delivered.
  ASSERT_TRUE(waitFor([&] { return postedNamed(kNotifySharedResultRespons).size() == 2; }));
  EXPECT_TRUE(manager_->bigImage().isNull());
}

TEST_F(OpenPlatformsTest, AShareNoClientTookIsToldAsAFailureAndOneThatWentIsNot) {
  struct Case {
    int type;
    bool installed;
    // Tested by its first character below, so the empty text stands for a share that must leave no
    // notice.
    const char* failure;  // the notice waiting afterwards; none when empty
  };
  const Case cases[] = {
      {JWSharedTypeWeChatSession, false, "分享失败：未安装微信"},
      {JWSharedTypeWeChatTimeline, false, "分享失败：未安装微信"},
      {JWSharedTypeQQFriend, false, "分享失败：未安装QQ"},
      {JWSharedTypeWeChatSession, true, ""},
      {JWSharedTypeWeChatTimeline, true, ""},
      {JWSharedTypeQQFriend, true, ""},
  };
  auto& bar = *JWStatusBarWindow::sharedOverlay();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << (c.installed ? " with" : " without") << " its client");
    // Clears the notice of the round before, so that the size of 1 below counts this share alone.
    JWStatusBarWindow::hide();
    clientsInstalled_ = c.installed;
    weChatScenes_.clear();
    qqPictures_ = 0;
    // Set in each round, because a share that a client took has used up its picture.
    manager_->setBigImage(picture());
    manager_->sendSharedType(c.type, nullptr);
    // Where the picture went: the client's own record of what it took.
    const int taken = int(weChatScenes_.size()) + qqPictures_;
    EXPECT_EQ(taken, c.installed ? 1 : 0);
    // SetUp() keeps the bar from appearing, so a notice stays in the waiting list, where it can be
    // read without moving the clock.
    const auto& waiting = bar.waitingMessages();
    if (*c.failure) {
      ASSERT_EQ(waiting.size(), 1u);
      EXPECT_EQ(waiting.back().message(), c.failure);
      EXPECT_EQ(waiting.back().messageType(), JWStatusMessageTypeFailure);
    } else {
      EXPECT_TRUE(waiting.empty());
    }
  }
}

TEST_F(OpenPlatformsTest, OnlyAnExplicitResultCountsAndFailuresAreReportedApart) {
  manager_->setBigImage(picture());
  using F = devbroker::OpenPlatformService::Fault;
  struct Case {
    const char* what;
    F fault;
    // Without a value, the notification must carry no result code at all. An answer that cannot be
    // read must not pass for 0, which means accepted.
    std::optional<int64_t> code;
    // Only the server error sets the failure key. An answer that arrives but holds no usable
    // result has neither a code nor this key, so a listener can tell the two apart.
    bool failure;
  } cases[] = {
      {"accepted", F::None, 0, false},
      {"refused", F::Refused, 1, false},
      {"no result", F::NoResult, std::nullopt, false},
      {"not JSON", F::NotJson, std::nullopt, false},
      {"server error", F::ServerError, std::nullopt, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    service_.setFault("post-share", c.fault);
    // Makes the count of one below refer to this round and not to the results collected before.
    posted_.clear();
    exchange([&] { manager_->sharedMessageDirectlyWithSharedType(JWSharedTypeQZone); });
    const auto results = postedNamed(kNotifySharedResultRespons);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].userInfo.getInt64(kKeyResultCode), c.code);
    EXPECT_EQ(results[0].userInfo.contains(kKeyFailure), c.failure);
  }
}

TEST_F(OpenPlatformsTest, ARequestGivesUpAfterTenSecondsAndItsLateAnswerTouchesNothing) {
  service_.setReplyDelay(std::chrono::milliseconds(300));
  manager_->setBigImage(picture());
  manager_->sharedMessageDirectlyWithSharedType(JWSharedTypeQZone);
  // The clock moves only once the broker has the request. The time-out then hits a request that is
  // really waiting for its answer.
  ASSERT_TRUE(http_.waitForReceived(1, std::chrono::seconds(5)));
  // At 9.9 s nothing may have been reported; the further 0.2 s take it to 10.1 s, just past the
  // limit of ten.
  advance(9.9, 0.1);
  EXPECT_TRUE(postedNamed(kNotifySharedResultRespons).empty());
  advance(0.2, 0.1);
  const auto results = postedNamed(kNotifySharedResultRespons);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_TRUE(results[0].userInfo.contains(kKeyFailure));
  EXPECT_EQ(manager_->requestsInFlight(), 0u);
  // The broker answers later; that answer is dropped.
  const auto probe = platform::HttpClient::get(http_.url("/mobile/check-openid?openid=x&token_type=qq&"));
  EXPECT_TRUE(probe.ok());
  pump();
  // pump() has just given the loop a turn, so a late answer still being listened to would have
  // posted a second result.
  EXPECT_EQ(postedNamed(kNotifySharedResultRespons).size(), 1u);
}

TEST_F(OpenPlatformsTest, AKnownIdentityStopsTheRecurrentCheckAndAnUnknownOneGivesUpAtItsBound) {
  service_.addKnownIdentity("qq", "known", "880002", "login-token");
  manager_->checkOpenIDWhetherActivatedWithOpenID("known", "qq", true);
  // The recurrent check waits one interval before it asks at all: at 4.9 s the broker has seen
  // nothing, at 5.1 s the first request is out.
  advance(4.9, 0.1);
  EXPECT_EQ(http_.receivedCount(), 0u) << "the first check comes after 5 s";
  advance(0.2, 0.1);
  ASSERT_TRUE(waitFor([&] { return !postedNamed(kNotifyCheckOpenIDResultRespons).empty(); }));
  const auto found = postedNamed(kNotifyCheckOpenIDResultRespons)[0].userInfo;
  EXPECT_EQ(found.getInteger<int>("user_exist"), 1);
  ASSERT_NE(found.getString("login_token"), nullptr);
  EXPECT_EQ(*found.getString("login_token"), "login-token");
  // Finding the identity ends the timer, so the check that follows starts from a stopped state.
  EXPECT_FALSE(manager_->isChecking());

  posted_.clear();
  manager_->checkOpenIDWhetherActivatedWithOpenID("stranger", "sina", true);
  advance(5.1, 0.1);
  ASSERT_TRUE(waitFor([&] { return !postedNamed(kNotifyCheckOpenIDResultRespons).empty(); }));
  // An unknown identity is a proper answer with the value 0, not a failure, which is why the timer
  // goes on.
  EXPECT_EQ(postedNamed(kNotifyCheckOpenIDResultRespons)[0].userInfo.getInteger<int>("user_exist"), 0);
  EXPECT_TRUE(manager_->isChecking()) << "an identity not yet known is asked again";
  // A check at a time, each answered before the next is due: every request
  // sent before the give-up has reached the server when it is counted.
  const double bound = JWOpenPlatformsManager::kCheckGiveUpAfter.count();
  double checked = 0;
  for (; checked < bound && manager_->isChecking(); checked += 5.0) {
    // Moves the clock a whole interval in one step, which makes at most one check due per round.
    advance(5.0, 5.0);
    ASSERT_TRUE(waitFor([&] { return manager_->requestsInFlight() == 0u; }));
  }
  EXPECT_FALSE(manager_->isChecking());
  // The 5.1 s before the loop are not part of the sum, and the round in which the check stops adds
  // a full interval. Ten seconds of slack cover both: with a bound of 100, stopping at 90 would
  // pass and at 85 would not.
  EXPECT_GE(checked, bound - 10.0) << "the check gave up before its bound";
  const auto last = postedNamed(kNotifyCheckOpenIDResultRespons).back();
  // Giving up is itself reported, with the failure key, so a listener is not left waiting.
  EXPECT_TRUE(last.userInfo.contains(kKeyFailure));
  const auto requests = http_.receivedCount();
  // Twelve further intervals, in which a timer still running would have sent requests.
  advance(60, 5.0);
  EXPECT_EQ(http_.receivedCount(), requests);
}

TEST_F(OpenPlatformsTest, ASingleCheckThatFailsIsReportedAsAFailure) {
  service_.setFault("check-openid", devbroker::OpenPlatformService::Fault::ServerError);
  exchange([&] {
    // With the last argument false the question goes out at once and only once, so the clock need
    // not be advanced.
    manager_->checkOpenIDWhetherActivatedWithOpenID("who", "qq", false);
    pump();
  });
  ASSERT_EQ(postedNamed(kNotifyCheckOpenIDResultRespons).size(), 1u);
  EXPECT_TRUE(postedNamed(kNotifyCheckOpenIDResultRespons)[0].userInfo.contains(kKeyFailure));
}

TEST_F(OpenPlatformsTest, AReleasedManagerChecksNoMoreAndIgnoresLateAnswers) {
  service_.setReplyDelay(std::chrono::milliseconds(300));
  manager_->checkOpenIDWhetherActivatedWithOpenID("someone", "qq", true);
  // Just past the first interval, so one check has been sent while the broker holds back its
  // answer.
  advance(5.1, 0.1);
  ASSERT_TRUE(http_.waitForReceived(1, std::chrono::seconds(5)));
  // Shows whether the manager is really destroyed and not merely released.
  std::weak_ptr<JWOpenPlatformsManager> old = manager_;
  manager_.reset();
  JWOpenPlatformsManager::releaseSharedInstance();
  // Must hold while a request is still unanswered. A pending callback that owned the manager would
  // keep it alive and let it act on the answer.
  EXPECT_TRUE(old.expired());
  // The broker's answer to the first check comes after the probe's.
  const auto probe = platform::HttpClient::get(http_.url("/mobile/check-openid?openid=x&token_type=qq&"));
  EXPECT_TRUE(probe.ok());
  // Six intervals of the recurrent check; a surviving timer would have asked again in this time.
  advance(30, 1.0);
  EXPECT_TRUE(posted_.empty());
  // The first check and the probe, nothing else.
  EXPECT_EQ(http_.receivedCount(), 2u);
  // The next manager starts with nothing bound.
  manager_ = JWOpenPlatformsManager::sharedInstance();
  EXPECT_FALSE(manager_->hadBindedQQ());
  EXPECT_FALSE(manager_->hadBindedSina());
}

TEST_F(OpenPlatformsTest, BoundPlatformsFetchTheirNicknamesAndABindStartsTheWaitingShareOnce) {
  // The first flag stands for QQ and the second for Sina, as the checks below show.
  service_.setBound(true, false);
  exchange([&] { manager_->getWhetherBindingOpenPlatforms(); });
  // The answer about the bindings starts a further request for the nickname. exchange() can return
  // before that one is done, so the name itself is waited for.
  ASSERT_TRUE(waitFor([&] { return !manager_->qqNickName().empty() && manager_->requestsInFlight() == 0; }));
  EXPECT_TRUE(manager_->hadBindedQQ());
  EXPECT_FALSE(manager_->hadBindedSina());
  EXPECT_EQ(manager_->qqNickName(), "鸥鸥QQ");
  EXPECT_EQ(manager_->sinaNickName(), "");

  // QQ bound: the share's action runs at once, nothing is asked.
  int runs = 0;
  // Tencent Weibo uses the QQ binding, so the action runs within the call and the QQ client is not
  // asked to authorise.
  manager_->sendSharedType(JWSharedTypeTencentWeibo, [&] { ++runs; });
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(authorisations_, 0);
  // WeChat needs no binding.
  manager_->sendSharedType(JWSharedTypeWeChatSession, nullptr);
  EXPECT_EQ(weChatScenes_, std::vector<int>{0});

  // Sina not bound: the authorisation page is asked for; the action waits for the bind.
  runs = 0;
  // Collects the requests for an authorisation page, which are not among the names the fixture
  // observes.
  std::vector<platform::Notification> asks;
  auto ask = platform::NotificationCenter::defaultCenter().addObserver(
      kNotifyShowSharedBindRequst, nullptr, [&](const platform::Notification& n) { asks.push_back(n); });
  manager_->sendSharedType(JWSharedTypeSinaWeibo, [&] { ++runs; });
  ASSERT_EQ(asks.size(), 1u);
  EXPECT_EQ(asks[0].userInfo.getInteger<int>(kKeyBindType), JWBindTypeSina);
  EXPECT_EQ(runs, 0);
  // The accepted bind runs the waiting action by itself; the case does not send the share again.
  exchange([&] { manager_->bindingOpenID("weibo-uid", "weibo-token", JWBindTypeSina); });
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(manager_->hadBindedSina());
  ASSERT_EQ(postedNamed(kNotifySharedBindResponse).size(), 1u);
  // A second bind answer does not run it again.
  exchange([&] { manager_->bindingOpenID("weibo-uid", "weibo-token", JWBindTypeSina); });
  // The action was used up by the first answer. Keeping it would post the same share twice.
  EXPECT_EQ(runs, 1);

  // A refused bind asks the user to authorise again.
  service_.setFault("bind-token", devbroker::OpenPlatformService::Fault::Refused);
  manager_->sendSharedType(JWSharedTypeQZone, [&] { ++runs; });
  EXPECT_EQ(runs, 2) << "QQ is bound";
  // The broker now reports nothing as bound, and asking again has to clear the QQ flag the manager
  // still holds.
  service_.setBound(false, false);
  exchange([&] { manager_->getWhetherBindingOpenPlatforms(); });
  // For QQ the authorisation goes to its client, which counts it, while Sina asked for a page
  // through a notification.
  manager_->sendSharedType(JWSharedTypeQZone, [&] { ++runs; });
  EXPECT_EQ(authorisations_, 1);
  exchange([&] { manager_->bindingOpenID("qq-id", "qq-token", JWBindTypeQQ); });
  EXPECT_EQ(authorisations_, 2);
  // Still 2, one run for Sina and one for QQ while it was bound. The refused bind asked again but
  // did not run the waiting action.
  EXPECT_EQ(runs, 2);
}

}  // namespace

namespace {

TEST_F(OpenPlatformsTest, DeepOrHugeAnswersLeaveNothingBehindAndNicknamesAreCut) {
  service_.setBound(true, true);
  // The nickname answer nested 60,000 deep: refused while it is parsed.
  service_.setBody("get-multi-info",
                   R"({"result":0,"user":)" + std::string(60000, '[') + std::string(60000, ']') + "}");
  exchange([&] { manager_->getWhetherBindingOpenPlatforms(); });
  ASSERT_TRUE(waitFor([&] { return manager_->requestsInFlight() == 0; }));
  // The binding is known from an earlier answer, so a nickname that cannot be read must not undo
  // it.
  EXPECT_TRUE(manager_->hadBindedQQ());
  EXPECT_EQ(manager_->qqNickName(), "");
  // A nickname of 400,000 characters is no name to show; one of a few is.
  service_.setBody("get-multi-info",
                   nlohmann::json{{"result", 0}, {"user", {{"nickname", std::string(400000, 'n')}}}}.dump());
  exchange([&] { manager_->getWhetherBindingOpenPlatforms(); });
  ASSERT_TRUE(waitFor([&] { return manager_->requestsInFlight() == 0; }));
  EXPECT_EQ(manager_->qqNickName(), "");
  // Both keys hold the same name, so the check below passes whichever of them is read for the
  // platform.
  service_.setBody("get-multi-info", nlohmann::json{{"result", 0}, {"user", {{"nickname", "鸥鸥"}, {"name", "鸥鸥"}}}}.dump());
  exchange([&] { manager_->getWhetherBindingOpenPlatforms(); });
  ASSERT_TRUE(waitFor([&] { return !manager_->qqNickName().empty() && manager_->requestsInFlight() == 0; }));
  EXPECT_EQ(manager_->qqNickName(), "鸥鸥");
  // The check's account and token of 400,000 characters are not taken either.
  service_.setBody("check-openid", nlohmann::json{{"result", 0},
                                                  {"user_exist", 1},
                                                  {"uid", std::string(400000, '1')},
                                                  {"login_token", "t"}}.dump());
  // A list of this case's own, separate from the one the fixture fills.
  std::vector<platform::Notification> checks;
  auto seen = platform::NotificationCenter::defaultCenter().addObserver(
      kNotifyCheckOpenIDResultRespons, nullptr, [&](const platform::Notification& n) { checks.push_back(n); });
  manager_->checkOpenIDWhetherActivatedWithOpenID("x", "qq", false);
  ASSERT_TRUE(waitFor([&] { return !checks.empty(); }));
  // The notification still arrives, but the overlong account is left out of it rather than passed
  // on shortened.
  EXPECT_FALSE(checks.front().userInfo.getString("uid"));
}

TEST_F(OpenPlatformsTest, TheFreeQuotePageAddressAnswersWithTheBrokersPage) {
  auto* data = JQAppData::shareInstance();
  // The prefix belongs to the shared data. It is put back as soon as the address has been built
  // and before the first assertion, so a failing case cannot leave it pointing at this server.
  const std::string previous = data->webLinkPrefix();
  data->setWebLinkPrefix(http_.url("/user/extlogin?"));
  const auto url = JQTradeService::tradeService().urlForPageID(18006);
  data->setWebLinkPrefix(previous);
  ASSERT_TRUE(url.has_value());
  // Fetches the page itself, which shows that the built address is one the broker really serves
  // and not merely well formed.
  const auto page = platform::HttpClient::get(*url);
  ASSERT_TRUE(page.ok()) << page.error;
  EXPECT_NE(page.body.find("免费行情"), std::string::npos);
  EXPECT_NE(page.body.find("http://close"), std::string::npos);
}

}  // namespace
