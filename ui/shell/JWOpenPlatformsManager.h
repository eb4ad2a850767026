#pragma once

// Stand-in of the open-platform manager (WeChat, QQ, Sina Weibo) until
// sign-in, binding and sharing are built: one shared manager per login
// session, dropped at every logout. Without the platforms' client libraries
// a QQ authorisation fails at once ("QQ授权失败或取消"), a Sina Weibo one asks
// for its authorisation page, and the open-ID check posts nothing (as when
// the server check fails). The full manager replaces this file.
// Main thread only.

#include <functional>
#include <memory>
#include <string>

// Notifications (object none) and their userInfo keys.
inline constexpr const char* kNotifyShowSharedBindRequst = "kNotifyShowSharedBindRequst";
inline constexpr const char* kNotifySharedAccessTokenSuccessful = "kNotifySharedAccessTokenSuccessful";
inline constexpr const char* kNotifyCheckOpenIDResultRespons = "kNotifyCheckOpenIDResultRespons";
inline constexpr const char* kKeyBindType = "kKeyBindType";
inline constexpr const char* kKeyToken = "kKeyToken";
inline constexpr const char* kKeyOpenID = "kKeyOpenID";

enum JWBindType : int { JWBindTypeQQ = 4, JWBindTypeSina = 8 };

class JWOpenPlatformsManager {
 public:
  using Factory = std::function<std::shared_ptr<JWOpenPlatformsManager>()>;

  // Made on first use; the same until releaseSharedInstance().
  static std::shared_ptr<JWOpenPlatformsManager> sharedInstance();
  static void releaseSharedInstance();
  // Whether a shared manager exists now.
  static bool hasSharedInstance();
  // How new managers are made (nullptr: this stand-in).
  static void setFactory(Factory factory);
  // Managers made so far (for tests of the release).
  static int instancesMade();

  virtual ~JWOpenPlatformsManager() = default;

  virtual void requestTokenWithBindType(int bindType);
  virtual void checkOpenIDWhetherActivatedWithOpenID(const std::string& openID, const std::string& tokenType,
                                                     bool recurrently);
  virtual void bindingOpenID(const std::string& openID, const std::string& accessToken, int bindType);

  bool hadBindedQQ() const { return false; }
  bool hadBindedSina() const { return false; }
};
