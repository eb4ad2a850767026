/*
 * Shares a picture with text over QQ, WeChat and Weibo, and ties QQ or Sina identities to the user
 * through a web API. QQ friend and WeChat shares go straight to a client object; the others need a
 * bound platform, so an unbound one leads through authorisation, a notification, bindingOpenID and
 * its reply, which runs the kept share action. Requests pass through send, one in flight per slot,
 * and come back in finished, which updates the state and posts notifications. Timers and
 * completions hold the manager weakly, and invalidate stops them.
 */
#include "ui/shell/JWOpenPlatformsManager.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>

#include "engine/core/JQAppData.h"
#include "engine/core/JQServerConfig.h"
#include "engine/root/JQTradeService.h"
#include "engine/core/JQUserData.h"
#include "platform/JsonInput.h"
#include "platform/Log.h"
#include "platform/MainQueue.h"
#include "platform/NotificationCenter.h"
#include "ui/kit/JWFactory.h"
#include "ui/kit/JWStatusBarWindow.h"
#include "ui/shell/JWAppDelegate.h"
#include "ui/shell/JWMemberWebAPI.h"
#include "ui/uikit/Localization.h"
#include "ui/uikit/Screen.h"

using Json = nlohmann::json;

namespace {

// The count goes up with each instance sharedInstance makes and is kept when the instance is
// released.
struct OpenPlatformsShared {
  std::shared_ptr<JWOpenPlatformsManager> manager;
  int made = 0;
};
OpenPlatformsShared& openPlatformsShared() {
  // Allocated once and not deleted, so static destruction at exit cannot take the manager away
  // from code still using it.
  static auto* s = new OpenPlatformsShared;
  return *s;
}

// Without the platforms' libraries an authorisation cannot start.
class OpenPlatformsMissingQQ : public JWQQClient {
 public:
  void authorize(const std::vector<std::string>&, AuthorisationHandler handler) override {
    // Answers at once, inside authorize, so the caller's failure notice appears as it would for a
    // real refusal.
    if (handler) handler(Outcome::FailedOrCancelled, {});
  }
  bool sendImage(const std::string&, const std::string&, const std::string&) override {
    LOG_INFO("no QQ client here: the picture is not sent");
    return false;
  }
};
class OpenPlatformsMissingWeChat : public JWWeChatClient {
 public:
  void registerApp(const std::string&) override {}
  bool sendImage(const std::string&, const uikit::Image&, const std::string&, int) override {
    LOG_INFO("no WeChat client here: the picture is not sent");
    // False makes sendSharedType show the "not installed" notice.
    return false;
  }
};

void openPlatformsNotice(const std::string& text, int type = JWStatusMessageTypeNone) {
  JWStatusBarWindow::displayMessage(JWStatusMessage(uikit::localized(text), type));
}

// The reply's "result" as an integer, when it has a readable one.
std::optional<int64_t> openPlatformsResult(const jwmember::Reply& reply) { return reply.result; }

bool openPlatformsBool(const Json& reply, const char* key) { return jwmember::flagOf(reply, key); }

std::optional<std::string> openPlatformsText(const Json& object, const char* key) {
  return jwmember::handleOf(object, key, jwmember::kLongestToken);
}

std::string openPlatformsEncoded(const uikit::Image& image, const char* format, int quality) {
  // An image without pixels gives an empty string, which the callers pass on as empty picture
  // data.
  if (!image.qimage()) return {};
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.qimage()->save(&buffer, format, quality);
  return bytes.toStdString();
}

}  // namespace

// Either failure is set or body is filled in. Handlers ask parsed() before they read the body,
// since a failed request leaves it at its defaults.
struct JWOpenPlatformsManager::Reply {
  std::optional<std::string> failure;  // transport failure or time-out
  jwmember::Reply body;                // what the answer's body says
  bool parsed() const { return !failure && body.parsed; }
};

// ---- the shared instance

JWOpenPlatformsManager::Settings JWOpenPlatformsManager::defaultSettings() {
  Settings s;
  const auto config = JQServerConfig::current();
  // Trailing slashes are stripped so that the joined base has exactly one before "mobile": a host
  // ending in "//" loses both. Without a configuration the base is just "/mobile/".
  std::string host = config ? config->webHost : std::string();
  while (!host.empty() && host.back() == '/') host.pop_back();
  s.apiBaseURL = host + "/mobile/";
  // A function rather than a stored value, so each request reads the user and session key of that
  // moment and a change of login needs no new manager.
  s.session = [] {
    Session session;
    if (auto user = JQAppData::shareInstance()->user()) session.userID = int64_t(user->userID());
    session.webSessionKey = JQTradeService::tradeService().webSessionKey().value_or(std::string());
    return session;
  };
  s.makeQQClient = [] { return std::make_unique<OpenPlatformsMissingQQ>(); };
  s.makeWeChatClient = [] { return std::make_unique<OpenPlatformsMissingWeChat>(); };
  return s;
}

// Made on first use. Settings handed over by the app delegate win over the defaults, but only if
// they are there before this first call; later ones wait until the instance has been released.
std::shared_ptr<JWOpenPlatformsManager> JWOpenPlatformsManager::sharedInstance() {
  auto& s = openPlatformsShared();
  if (!s.manager) {
    const auto* delegate = JWAppDelegate::sharedDelegate();
    const auto& handed = delegate ? delegate->openPlatformsSettings() : std::nullopt;
    s.manager = std::make_shared<JWOpenPlatformsManager>(handed ? *handed : defaultSettings());
    ++s.made;
  }
  return s.manager;
}

void JWOpenPlatformsManager::releaseSharedInstance() {
  auto& s = openPlatformsShared();
  // Other holders may keep the object alive after the reset, so it is invalidated first and falls
  // silent even then.
  if (s.manager) s.manager->invalidate();
  s.manager.reset();
}
bool JWOpenPlatformsManager::hasSharedInstance() { return openPlatformsShared().manager != nullptr; }
int JWOpenPlatformsManager::instancesMade() { return openPlatformsShared().made; }

// Fills in a missing session reader or client factory from the defaults, but takes the API base
// URL as given. A factory that is set must return a client, because the WeChat one is used at once
// to register the app.
JWOpenPlatformsManager::JWOpenPlatformsManager(Settings settings) : settings_(std::move(settings)) {
  const Settings fallback = defaultSettings();
  if (!settings_.session) settings_.session = fallback.session;
  qq_ = settings_.makeQQClient ? settings_.makeQQClient() : fallback.makeQQClient();
  weChat_ = settings_.makeWeChatClient ? settings_.makeWeChatClient() : fallback.makeWeChatClient();
  weChat_->registerApp(kWeChatAppID);
}

JWOpenPlatformsManager::~JWOpenPlatformsManager() { invalidate(); }

// Ends the manager for good: nothing here sets the flag back, and send, fireCheck and late
// completions test it. It may run twice, by release and again by the destructor.
void JWOpenPlatformsManager::invalidate() {
  invalidated_ = true;
  stopCheck();
  // The list is moved out before anything is cancelled, so the loop does not walk calls_ itself,
  // and the flag set above turns away a completion that still arrives.
  auto calls = std::move(calls_);
  calls_.clear();
  for (auto& c : calls) {
    c.timeout.cancel();
    if (c.call) c.call->cancel();
  }
  // Dropping the kept actions also frees whatever they captured.
  bindOperation_ = nullptr;
  bindBlock_ = nullptr;
}

// ---- authorisation and sharing

void JWOpenPlatformsManager::requestTokenWithBindType(int bindType) {
  if (bindType == JWBindTypeSina) {
    platform::Dictionary info;
    info.set(kKeyBindType, uint32_t(JWBindTypeSina));
    platform::NotificationCenter::defaultCenter().post(kNotifyShowSharedBindRequst, nullptr, info);
    return;
  }
  // Authorisation can outlast the manager, hence the weak reference. It also means the manager
  // must be owned by a shared_ptr, or the answer finds nobody.
  std::weak_ptr<JWOpenPlatformsManager> weak = weak_from_this();
  qq_->authorize({"get_simple_userinfo", "get_user_info", "add_topic", "add_pic_t", "add_share", "add_one_blog"},
                 [weak](JWQQClient::Outcome outcome, const JWQQClient::Authorisation& auth) {
                   auto self = weak.lock();
                   if (!self || self->invalidated_) return;
                   // A missing network ends the attempt without a notice, unlike a refusal or a
                   // cancellation.
                   if (outcome == JWQQClient::Outcome::NoNetwork) return;
                   if (outcome != JWQQClient::Outcome::Success) {
                     openPlatformsNotice("QQ授权失败或取消", JWStatusMessageTypeFailure);
                     return;
                   }
                   openPlatformsNotice("QQ授权成功");
                   // Stored before the notification goes out, so listeners that look at the
                   // manager already find the new identity.
                   self->qqOpenID_ = auth.openID;
                   self->qqAccessToken_ = auth.accessToken;
                   platform::Dictionary info;
                   info.set(kKeyBindType, int(JWBindTypeQQ));
                   info.set(kKeyToken, auth.accessToken);
                   info.set(kKeyOpenID, auth.openID);
                   platform::NotificationCenter::defaultCenter().post(kNotifySharedAccessTokenSuccessful, nullptr, info);
                 });
}

// Starts a share. QQ friend and WeChat types send the captured picture at once, so
// creatImageForSharedWithView has to come first. QZone and the two Weibo types run the action if
// the platform is bound, and otherwise ask for authorisation and leave the action for the bind
// reply. Unknown types are only remembered.
void JWOpenPlatformsManager::sendSharedType(int sharedType, std::function<void()> action) {
  sharedType_ = sharedType;
  // bindBlock_ takes even an empty action and serves the retry after a refused bind.
  // bindOperation_ is replaced only by a real action, so a call without one leaves the waiting
  // action in place.
  bindBlock_ = action;
  if (action) bindOperation_ = action;
  switch (sharedType) {
    case JWSharedTypeWeChatSession:
    case JWSharedTypeWeChatTimeline:
    case JWSharedTypeQQFriend: {
      // QQ gets a PNG with the content text, WeChat a JPEG with the thumbnail. The last WeChat
      // argument is 0 for a session and 1 for the timeline.
      const bool sent =
          sharedType == JWSharedTypeQQFriend
              ? qq_->sendImage(pngData(bigImage_), contentString_, "股票描述")
              : weChat_->sendImage(jpegData(bigImage_), thumbImage_, uikit::localized("岚衡鸥鸥－quelmo.com"),
                                   sharedType == JWSharedTypeWeChatSession ? 0 : 1);
      // The picture goes whether or not it was sent, so another attempt needs a new capture.
      forgetPicture();
      if (!sent) openPlatformsNotice(notSentNotice(sharedType), JWStatusMessageTypeFailure);
      return;
    }
    case JWSharedTypeQZone:
    case JWSharedTypeTencentWeibo:
      if (hadBindedQQ_) {
        if (action) action();
      } else {
        requestTokenWithBindType(JWBindTypeQQ);
      }
      return;
    case JWSharedTypeSinaWeibo:
      if (hadBindedSina_) {
        if (action) action();
      } else {
        requestTokenWithBindType(JWBindTypeSina);
      }
      return;
    default: return;
  }
}

void JWOpenPlatformsManager::forgetPicture() {
  bigImage_ = {};
  thumbImage_ = {};
}

// Takes the full picture at the caller's size and a thumbnail from a separate capture. The
// thumbnail is a quarter of that capture in both directions, 640 × 1136 to 160 × 284 or 640 × 960
// to 160 × 240, so its proportions hold.
void JWOpenPlatformsManager::creatImageForSharedWithView(const uikit::View& view, uikit::Size size) {
  bigImage_ = JWFactory::screenShotWithSize(size, view);
  const bool tall = uikit::Screen::isTall();
  const uikit::Image whole = JWFactory::getThumbImageWithSize({640, tall ? 1136.0 : 960.0}, view);
  thumbImage_ = JWFactory::scaleFromImage(whole, {160, tall ? 284.0 : 240.0});
}

// ---- the web API

std::string JWOpenPlatformsManager::queryURL(const std::string& base, const std::string& endpoint,
                                             const std::vector<std::pair<std::string, std::string>>& pairs) {
  // The endpoint brings its own "?", and each pair ends in "&", the last one too: openid x and
  // token_type qq give "check-openid?openid=x&token_type=qq&".
  std::string url = base + endpoint;
  for (const auto& [key, value] : pairs) {
    url += JQTradeService::percentEncode(key);
    url += '=';
    url += JQTradeService::percentEncode(value);
    url += '&';
  }
  return url;
}

std::string JWOpenPlatformsManager::multipartBody(const std::vector<std::pair<std::string, std::string>>& fields,
                                                  const std::string& jpeg) {
  // Each part is a boundary line, its headers, an empty line and the content. The boundary must be
  // the one named in the request's content type, or the server cannot split the body.
  const std::string boundaryLine = std::string("--") + kBoundary + "\r\n";
  std::string body;
  for (const auto& [name, value] : fields) {
    body += boundaryLine;
    body += "Content-Disposition: form-data; name=\"" + name + "\"\r\n\r\n";
    body += value;
    body += "\r\n";
  }
  // The picture comes last, as the field "img". Its bytes may include zeros, which std::string
  // carries because it keeps its own length.
  body += boundaryLine;
  body += "Content-Disposition: form-data; name=\"img\"; filename=\"quelmo\"\r\n";
  body += "Content-Type: image/jpge,image/gif, image/jpeg, image/pjpeg, image/pjpeg\r\n\r\n";
  body += jpeg;
  // Two dashes after the boundary as well as before it mark the end of the multipart body.
  body += "\r\n--";
  body += kBoundary;
  body += "--";
  return body;
}

std::string JWOpenPlatformsManager::jpegData(const uikit::Image& image) { return openPlatformsEncoded(image, "JPG", 100); }
// Quality -1 leaves the setting to Qt.
std::string JWOpenPlatformsManager::pngData(const uikit::Image& image) { return openPlatformsEncoded(image, "PNG", -1); }

std::string JWOpenPlatformsManager::notSentNotice(int sharedType) {
  // Short enough for the status bar's line.
  return sharedType == JWSharedTypeQQFriend ? "分享失败：未安装QQ" : "分享失败：未安装微信";
}

// Only the types that go through the web API have a token type; the client types give an empty
// string.
std::string JWOpenPlatformsManager::tokenTypeForSharedType(int sharedType) {
  if (sharedType == JWSharedTypeSinaWeibo) return "sina";
  if (sharedType == JWSharedTypeQZone || sharedType == JWSharedTypeTencentWeibo) return "qq";
  return {};
}

// Starts a request and files it under its slot, so requests of different kinds run side by side.
// The answer or the time-out, whichever takes the entry first, leads to one call of finished; the
// other then finds no entry.
void JWOpenPlatformsManager::send(Slot slot, platform::HttpClient::Request request) {
  if (invalidated_) return;
  // A new request of a kind replaces the one before; its answer is not wanted.
  for (auto it = calls_.begin(); it != calls_.end(); ++it) {
    if (it->slot != slot) continue;
    it->timeout.cancel();
    if (it->call) it->call->cancel();
    calls_.erase(it);
    break;
  }
  request.headers.push_back({"Accept", "application/json"});
  platform::HttpClient::Options options;
  options.timeout = std::chrono::duration_cast<std::chrono::milliseconds>(kRequestTimeout);
  // Caps a reply at 262144 bytes.
  options.maxBytes = 256 * 1024;
  std::weak_ptr<JWOpenPlatformsManager> weak = weak_from_this();
  // Each completion belongs to the call it was made for: it finds its own
  // entry or does nothing.
  auto callHolder = std::make_shared<std::weak_ptr<platform::HttpClient::Call>>();
  // Claims the entry for one completion. Taking it out before finished runs lets that handler
  // start a new request in the same slot, as a refused bind can, without meeting the old entry.
  auto take = [weak, callHolder]() -> std::shared_ptr<JWOpenPlatformsManager> {
    auto self = weak.lock();
    if (!self || self->invalidated_) return nullptr;
    auto call = callHolder->lock();
    // Matched by call, not by slot: if a second check replaces the first, a late answer to the
    // first finds no entry and leaves the second alone. The holder is weak, so the completion does
    // not keep its own call alive, and until it is filled in nothing matches.
    auto it = std::find_if(self->calls_.begin(), self->calls_.end(),
                           [&](const InFlight& c) { return call && c.call == call; });
    if (it == self->calls_.end()) return nullptr;
    it->timeout.cancel();
    self->calls_.erase(it);
    return self;
  };
  auto call = platform::HttpClient::start(
      std::move(request), options, platform::mainQueue(), [take, slot](const platform::HttpClient::Result& result) {
        auto self = take();
        if (!self) return;
        // A transport failure and a bad HTTP status both become failure text, for example "HTTP
        // status 500"; only a good status gets its body read.
        Reply reply;
        if (result.failure != platform::HttpClient::Failure::kNone) {
          reply.failure = result.error.empty() ? std::string("transport failure") : result.error;
        } else if (!result.ok()) {
          reply.failure = "HTTP status " + std::to_string(result.status);
        } else {
          reply.body = jwmember::replyOfBody(result.body, "open-platform");
        }
        self->finished(slot, reply);
      });
  *callHolder = call;
  InFlight entry{slot, call, {}};
  entry.timeout = platform::Timer::oneShot(platform::mainQueue(), kRequestTimeout, [take, callHolder, slot] {
    // Locked before take(), which erases the entry and with it perhaps the last owner of the call;
    // afterwards there might be nothing left to cancel.
    auto call = callHolder->lock();
    auto self = take();
    if (!self) return;
    if (call) call->cancel();
    Reply reply;
    reply.failure = "timed out";
    self->finished(slot, reply);
  });
  calls_.push_back(std::move(entry));
}

void JWOpenPlatformsManager::checkOpenIDWhetherActivatedWithOpenID(const std::string& openID,
                                                                   const std::string& tokenType, bool recurrently) {
  // Only one check runs at a time. Stopping comes before the new mode is stored because stopCheck
  // clears checkRecurrent_.
  stopCheck();
  if (invalidated_) return;
  checkRecurrent_ = recurrently;
  checkStarted_ = platform::clock()->monotonicNow();
  std::weak_ptr<JWOpenPlatformsManager> weak = weak_from_this();
  auto fire = [weak, openID, tokenType] {
    if (auto self = weak.lock()) self->fireCheck(openID, tokenType);
  };
  // A recurrent check waits one interval before its first request; a single one fires as soon as
  // the main queue gets to it.
  checkTimer_ = recurrently ? platform::Timer::repeating(platform::mainQueue(), kCheckInterval, kCheckInterval, fire)
                            : platform::Timer::oneShot(platform::mainQueue(), platform::Seconds(0), fire);
}

void JWOpenPlatformsManager::fireCheck(const std::string& openID, const std::string& tokenType) {
  if (invalidated_) return;
  // The limit is tested only when the timer fires, so giving up falls on the first firing at or
  // after it. The monotonic clock keeps changes of the device's time out of the count, and a
  // single check has no such limit.
  if (checkRecurrent_ && platform::clock()->monotonicNow() - checkStarted_ >= platform::Clock::toDuration(kCheckGiveUpAfter)) {
    LOG_INFO("open-ID check of a {} identity given up", tokenType);
    // Stopped before the notification, so a listener that starts a new check from it does not have
    // that one stopped here.
    stopCheck();
    platform::Dictionary info;
    info.set(kKeyFailure, "gave up");
    platform::NotificationCenter::defaultCenter().post(kNotifyCheckOpenIDResultRespons, nullptr, info);
    return;
  }
  platform::HttpClient::Request request;
  request.url = queryURL(settings_.apiBaseURL, "check-openid?", {{"openid", openID}, {"token_type", tokenType}});
  // If the previous check is still unanswered, send cancels it in favour of this one.
  send(Slot::CheckOpenID, std::move(request));
}

// Stops further firings only; a request already sent stays in flight and can still be answered.
void JWOpenPlatformsManager::stopCheck() {
  checkTimer_.cancel();
  checkRecurrent_ = false;
}

void JWOpenPlatformsManager::getUserInfoWithSharedType(int sharedType) {
  // Other types, QZone among them, fetch no nickname.
  if (sharedType != JWSharedTypeTencentWeibo && sharedType != JWSharedTypeSinaWeibo) return;
  const Session s = settings_.session();
  platform::HttpClient::Request request;
  request.url = queryURL(settings_.apiBaseURL, "get-multi-info?",
                         {{"user_id", std::to_string(s.userID)},
                          {"web_session_key", s.webSessionKey},
                          {"token_type", sharedType == JWSharedTypeSinaWeibo ? "sina" : "qq"}});
  send(sharedType == JWSharedTypeSinaWeibo ? Slot::SinaUserInfo : Slot::QQUserInfo, std::move(request));
}

void JWOpenPlatformsManager::getWhetherBindingOpenPlatforms() {
  // Cleared before asking, so until a good answer arrives, and after a failed one, both platforms
  // count as unbound and a share starts with authorisation.
  hadBindedQQ_ = false;
  hadBindedSina_ = false;
  const Session s = settings_.session();
  platform::HttpClient::Request request;
  request.url = queryURL(settings_.apiBaseURL, "get-binded-platform?",
                         {{"user_id", std::to_string(s.userID)}, {"web_session_key", s.webSessionKey}});
  send(Slot::Binded, std::move(request));
}

// Keeps the identity at once, without waiting for the server, and sends it to be tied to the user.
// The platform counts as bound only when the reply in finished says so.
void JWOpenPlatformsManager::bindingOpenID(const std::string& openID, const std::string& accessToken, int bindType) {
  bindType_ = bindType;
  std::string tokenType;
  Slot slot;
  if (bindType == JWBindTypeSina) {
    sinaAccessToken_ = accessToken;
    sinaOpenID_ = openID;
    tokenType = "sina";
    slot = Slot::BindSina;
  } else if (bindType == JWBindTypeQQ) {
    qqAccessToken_ = accessToken;
    qqOpenID_ = openID;
    tokenType = "qq";
    slot = Slot::BindQQ;
  } else {
    // No request goes out for an unknown type, so no bind notification follows.
    LOG_ERROR("binding open id type error !!!\n\n\n");
    return;
  }
  const Session s = settings_.session();
  platform::HttpClient::Request request;
  request.url = queryURL(settings_.apiBaseURL, "bind-token?",
                         {{"user_id", std::to_string(s.userID)},
                          {"web_session_key", s.webSessionKey},
                          {"token_type", tokenType},
                          {"openid", openID},
                          {"access_token", accessToken}});
  send(slot, std::move(request));
}

// Posts the captured picture and contentString_ through the web API. Unlike the client shares it
// keeps the picture until the server confirms, so a failed post can be repeated with the same one.
void JWOpenPlatformsManager::sharedMessageDirectlyWithSharedType(int sharedType) {
  const Session s = settings_.session();
  platform::HttpClient::Request request;
  request.method = platform::HttpClient::Method::kPost;
  request.url = settings_.apiBaseURL + "post-share";
  request.contentType = std::string("multipart/form-data; boundary=") + kBoundary;
  request.body = multipartBody({{"user_id", std::to_string(s.userID)},
                                {"web_session_key", s.webSessionKey},
                                {"content", contentString_},
                                {"token_type", tokenTypeForSharedType(sharedType)}},
                               jpegData(bigImage_));
  send(Slot::PostShare, std::move(request));
}

// ---- replies

void JWOpenPlatformsManager::finished(Slot slot, const Reply& reply) {
  auto& center = platform::NotificationCenter::defaultCenter();
  if (reply.failure) LOG_WARN("open-platform request failed: {}", *reply.failure);
  switch (slot) {
    case Slot::BindQQ:
    case Slot::BindSina: {
      if (reply.failure) return;  // nothing waits on a bind but its share, which the user may retry
      if (reply.parsed() && openPlatformsResult(reply.body) == 0) {
        getUserInfoWithSharedType(sharedType_);
        (slot == Slot::BindQQ ? hadBindedQQ_ : hadBindedSina_) = true;
        // The flag is set before the action runs, so an action that goes through sendSharedType
        // finds the platform bound and is not sent back to authorisation.
        platform::Dictionary info;
        info.set(kKeyBindType, uint32_t(bindType_));
        center.post(kNotifySharedBindResponse, nullptr, info);
        // Emptied before it is called, so it runs once per bind and may itself leave a new action
        // behind.
        if (auto operation = std::exchange(bindOperation_, nullptr)) operation();
        openPlatformsNotice(slot == Slot::BindQQ ? "QQ绑定成功" : "新浪绑定成功");
      } else {
        // A refusal starts the share over with the remembered type and action; with the platform
        // still unbound, that asks for authorisation again.
        sendSharedType(sharedType_, bindBlock_);
      }
      return;
    }
    case Slot::Binded: {
      // An unusable reply leaves both flags false, as the request set them. Each platform found
      // bound has its nickname fetched, in a slot of its own.
      if (!reply.parsed()) return;
      hadBindedQQ_ = openPlatformsBool(reply.body.json, "binded_qq");
      if (hadBindedQQ_) getUserInfoWithSharedType(JWSharedTypeTencentWeibo);
      hadBindedSina_ = openPlatformsBool(reply.body.json, "binded_sina");
      if (hadBindedSina_) getUserInfoWithSharedType(JWSharedTypeSinaWeibo);
      return;
    }
    case Slot::PostShare: {
      // Listeners get the failure text, or the result code, or neither when the reply had no
      // readable result: a result of 3 arrives as kKeyResultCode 3.
      platform::Dictionary info;
      if (reply.failure) {
        info.set(kKeyFailure, *reply.failure);
      } else if (const auto result = reply.parsed() ? openPlatformsResult(reply.body) : std::nullopt) {
        info.set(kKeyResultCode, *result);
      }
      center.post(kNotifySharedResultRespons, nullptr, info);
      // Only a confirmed share drops the picture and shows the success notice; a refused one is
      // left to the listeners of the notification.
      if (!reply.failure && reply.parsed() && openPlatformsResult(reply.body) == 0) {
        forgetPicture();
        openPlatformsNotice("分享成功");
      }
      return;
    }
    case Slot::CheckOpenID: {
      const bool answered = reply.parsed() && openPlatformsResult(reply.body) == 0;
      if (!answered) {
        // A recurrent check tries again at its next firing; a single one
        // reports the failure so the screen waiting for it can go on.
        if (checkRecurrent_) return;
        platform::Dictionary info;
        info.set(kKeyFailure, reply.failure.value_or("refused"));
        center.post(kNotifyCheckOpenIDResultRespons, nullptr, info);
        return;
      }
      const Json& json = reply.body.json;
      // An absent or unusable "user_exist" is reported as 0.
      int exists = 0;
      if (const auto v = platform::jsonin::integer(json, "user_exist", INT32_MIN, INT32_MAX,
                                                   platform::jsonin::NumericText::kRefused))
        exists = int(*v);
      // Only 1 ends a recurrent check. Other values are posted too, but the timer goes on asking
      // until 1 arrives or the time runs out.
      if (exists == 1) stopCheck();
      platform::Dictionary info;
      info.set("user_exist", exists);
      const auto uid = openPlatformsText(json, "uid");
      const auto loginToken = openPlatformsText(json, "login_token");
      // The two are handed on together or not at all, so a listener that finds "uid" can count on
      // "login_token".
      if (uid && loginToken) {
        info.set("uid", *uid);
        info.set("login_token", *loginToken);
      }
      center.post(kNotifyCheckOpenIDResultRespons, nullptr, info);
      if (exists != 0) openPlatformsNotice("鸥鸥帐号为" + uid.value_or(""));
      return;
    }
    case Slot::QQUserInfo:
    case Slot::SinaUserInfo: {
      // Nicknames are optional: a failed reply, a missing "user" object or a missing name keeps
      // the old nickname and wakes no observer.
      if (!reply.parsed() || openPlatformsResult(reply.body) != 0) return;
      const auto user = reply.body.json.find("user");
      if (user == reply.body.json.end() || !user->is_object()) return;
      const auto name = jwmember::handleOf(*user, slot == Slot::QQUserInfo ? "nickname" : "name", jwmember::kLongestName);
      if (!name) return;
      (slot == Slot::QQUserInfo ? qqNickName_ : sinaNickName_) = *name;
      nickNamesChanged();
      return;
    }
  }
}

// Returns the id that removeNickNameObserver needs. Ids count upwards and are not handed out again
// after a removal, so an old id cannot hit a newer observer.
uint64_t JWOpenPlatformsManager::addNickNameObserver(NickNameObserver observer) {
  const uint64_t id = nextObserver_++;
  nickObservers_.emplace_back(id, std::move(observer));
  return id;
}

void JWOpenPlatformsManager::removeNickNameObserver(uint64_t id) {
  std::erase_if(nickObservers_, [id](const auto& entry) { return entry.first == id; });
}

void JWOpenPlatformsManager::nickNamesChanged() {
  // Works on a copy, so an observer may add or remove observers while it runs. One removed during
  // the round is still called in it, and one added waits for the next change.
  const auto observers = nickObservers_;
  for (const auto& [id, observer] : observers)
    if (observer) observer();
}
