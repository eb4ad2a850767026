#pragma once

// The one object through which the program deals with WeChat, QQ (QQ zone,
// Tencent Weibo) and Sina Weibo: authorisations, binding an identity to the
// logged-in account, the bound identities and their nicknames, and shares,
// straight through a platform's client or through the broker's web API
// (GET check-openid, get-multi-info, get-binded-platform, bind-token and the
// multipart POST post-share under "/mobile/" of the web host).
//
// Every query key and value is percent-encoded; every request gives up after
// 10 s. A request that fails in transport or times out is reported apart
// from an answer: its notification carries kKeyFailure (text) instead of
// the answer's keys. Releasing the shared manager stops its check timer and
// cancels its requests, whose late completions touch nothing. URLs holding
// the session key or tokens are never logged.
//
// The picture to share is used once: a share straight to a platform, or a
// post through the web API that went through, forgets it, so no later share
// sends a picture another screen made. A share straight to a platform whose
// client is not there (none is, on the desktop) is told on the status bar as
// a failure: the panel has closed by then, and nothing else would say it.
// Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Clock.h"
#include "platform/HttpClient.h"
#include "platform/Timer.h"
#include "ui/quote/JWQSharedShowing.h"
#include "ui/uikit/Image.h"

namespace uikit {
class View;
}

// Notifications (object none) and their userInfo keys.
inline constexpr const char* kNotifyShowSharedBindRequst = "kNotifyShowSharedBindRequst";
inline constexpr const char* kNotifySharedAccessTokenSuccessful = "kNotifySharedAccessTokenSuccessful";
inline constexpr const char* kNotifyCheckOpenIDResultRespons = "kNotifyCheckOpenIDResultRespons";
inline constexpr const char* kNotifySharedBindResponse = "kNotifySharedBindResponse";
inline constexpr const char* kNotifySharedResultRespons = "kNotifySharedResultRespons";
inline constexpr const char* kKeyBindType = "kKeyBindType";
inline constexpr const char* kKeyToken = "kKeyToken";
inline constexpr const char* kKeyOpenID = "kKeyOpenID";
inline constexpr const char* kKeyResultCode = "kKeyResultCode";
// Set (to why) when the request failed in transport or timed out.
inline constexpr const char* kKeyFailure = "kKeyFailure";

enum JWBindType : int { JWBindTypeQQ = 4, JWBindTypeSina = 8 };
enum JWSharedType : int {
  JWSharedTypeWeChatSession = 1,
  JWSharedTypeWeChatTimeline = 2,
  JWSharedTypeQQFriend = 4,
  JWSharedTypeQZone = 8,
  JWSharedTypeTencentWeibo = 16,
  JWSharedTypeSinaWeibo = 32,
};

// The QQ client library: authorisation and sending a picture. Sending
// answers whether a client took the picture (false where none is installed).
class JWQQClient {
 public:
  struct Authorisation {
    std::string openID;
    std::string accessToken;
  };
  enum class Outcome { Success, FailedOrCancelled, NoNetwork };
  using AuthorisationHandler = std::function<void(Outcome, const Authorisation&)>;
  virtual ~JWQQClient() = default;
  virtual void authorize(const std::vector<std::string>& permissions, AuthorisationHandler handler) = 0;
  virtual bool sendImage(const std::string& pngData, const std::string& title, const std::string& description) = 0;
};

// The WeChat client library: registration and sending a picture; sending
// answers as the QQ client's does.
class JWWeChatClient {
 public:
  virtual ~JWWeChatClient() = default;
  virtual void registerApp(const std::string& appID) = 0;
  // scene 0: chat, 1: moments.
  virtual bool sendImage(const std::string& jpegData, const uikit::Image& thumb, const std::string& title,
                         int scene) = 0;
};

class JWOpenPlatformsManager : public JWQOpenPlatformsSharing,
                               public std::enable_shared_from_this<JWOpenPlatformsManager> {
 public:
  static constexpr const char* kWeChatAppID = "wx5b7e0a93c2d8e61f";
  static constexpr const char* kQQAppID = "207418953";
  static constexpr const char* kBoundary = "0xKhTmLbOuNdArY";
  static constexpr platform::Seconds kRequestTimeout{10.0};
  static constexpr platform::Seconds kCheckInterval{5.0};
  // A recurrent open-ID check gives up after this long.
  static constexpr platform::Seconds kCheckGiveUpAfter{600.0};

  // Who the requests act for, read when each request is built.
  struct Session {
    int64_t userID = 0;
    std::string webSessionKey;  // raw Base64, encoded where the query is built
  };
  struct Settings {
    std::string apiBaseURL;  // ends with "/mobile/"
    std::function<Session()> session;
    std::function<std::unique_ptr<JWQQClient>()> makeQQClient;
    std::function<std::unique_ptr<JWWeChatClient>()> makeWeChatClient;
  };
  // The configuration's web host and the engine's user; clients that are
  // not installed (their libraries do not exist on the desktop).
  static Settings defaultSettings();

  // Made on first use, with the settings the application delegate was handed
  // (JWAppDelegate::Services), else the defaults read then; the same until
  // releaseSharedInstance().
  static std::shared_ptr<JWOpenPlatformsManager> sharedInstance();
  static void releaseSharedInstance();
  static bool hasSharedInstance();
  static int instancesMade();

  explicit JWOpenPlatformsManager(Settings settings);
  ~JWOpenPlatformsManager() override;
  JWOpenPlatformsManager(const JWOpenPlatformsManager&) = delete;
  JWOpenPlatformsManager& operator=(const JWOpenPlatformsManager&) = delete;

  // Stops the check timer and cancels every request; nothing more is posted.
  void invalidate();

  void requestTokenWithBindType(int bindType);
  void sendSharedType(int sharedType, std::function<void()> action);
  // Makes bigImage (the view at `size`) and thumbImage.
  void creatImageForSharedWithView(const uikit::View& view, uikit::Size size) override;

  // The web API.
  void checkOpenIDWhetherActivatedWithOpenID(const std::string& openID, const std::string& tokenType, bool recurrently);
  void getUserInfoWithSharedType(int sharedType);
  void getWhetherBindingOpenPlatforms() override;
  void bindingOpenID(const std::string& openID, const std::string& accessToken, int bindType);
  void sharedMessageDirectlyWithSharedType(int sharedType);

  // "<endpoint>k1=v1&k2=v2&", each key and value percent-encoded.
  static std::string queryURL(const std::string& base, const std::string& endpoint,
                              const std::vector<std::pair<std::string, std::string>>& pairs);
  // The post-share body: the text fields in order, then the picture part.
  static std::string multipartBody(const std::vector<std::pair<std::string, std::string>>& fields,
                                   const std::string& jpegData);
  static std::string jpegData(const uikit::Image& image);
  static std::string pngData(const uikit::Image& image);
  static std::string tokenTypeForSharedType(int sharedType);
  // The status-bar line of a share straight to a platform whose client did
  // not take it.
  static std::string notSentNotice(int sharedType);

  int sharedType() const { return sharedType_; }
  int bindType() const { return bindType_; }
  bool hadBindedQQ() const { return hadBindedQQ_; }
  bool hadBindedSina() const { return hadBindedSina_; }
  const std::string& qqNickName() const { return qqNickName_; }
  const std::string& sinaNickName() const { return sinaNickName_; }
  const std::string& qqOpenID() const { return qqOpenID_; }
  const std::string& sinaOpenID() const { return sinaOpenID_; }
  const uikit::Image& bigImage() const { return bigImage_; }
  const uikit::Image& thumbImage() const { return thumbImage_; }
  void setBigImage(uikit::Image image) { bigImage_ = std::move(image); }
  const std::string& contentString() const { return contentString_; }
  void setContentString(std::string text) { contentString_ = std::move(text); }
  bool isChecking() const { return checkTimer_.isActive(); }
  std::size_t requestsInFlight() const { return calls_.size(); }

  // Told when a nickname changes (the share editor shows it).
  using NickNameObserver = std::function<void()>;
  uint64_t addNickNameObserver(NickNameObserver observer);
  void removeNickNameObserver(uint64_t id);

 private:
  enum class Slot { BindQQ, BindSina, Binded, PostShare, CheckOpenID, QQUserInfo, SinaUserInfo };
  struct Reply;
  void send(Slot slot, platform::HttpClient::Request request);
  void finished(Slot slot, const Reply& reply);
  void fireCheck(const std::string& openID, const std::string& tokenType);
  void stopCheck();
  void nickNamesChanged();
  void forgetPicture();

  Settings settings_;
  std::unique_ptr<JWQQClient> qq_;
  std::unique_ptr<JWWeChatClient> weChat_;
  int sharedType_ = 0;
  int bindType_ = 0;
  std::function<void()> bindBlock_;
  std::function<void()> bindOperation_;
  uikit::Image bigImage_;
  uikit::Image thumbImage_;
  std::string contentString_;
  bool hadBindedQQ_ = false;
  bool hadBindedSina_ = false;
  std::string qqOpenID_, qqAccessToken_, qqNickName_;
  std::string sinaOpenID_, sinaAccessToken_, sinaNickName_;

  // One request a kind; a new one replaces (and cancels) the one before.
  struct InFlight {
    Slot slot;
    std::shared_ptr<platform::HttpClient::Call> call;
    platform::Timer timeout;
  };
  std::vector<InFlight> calls_;
  platform::Timer checkTimer_;
  bool checkRecurrent_ = false;
  platform::Clock::MonoTime checkStarted_{};
  bool invalidated_ = false;
  uint64_t nextObserver_ = 1;
  std::vector<std::pair<uint64_t, NickNameObserver>> nickObservers_;
};
