#include "ui/shell/JWOpenPlatformsManager.h"

#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "ui/kit/JWStatusBarWindow.h"
#include "ui/uikit/Localization.h"

namespace {
struct Shared {
  std::shared_ptr<JWOpenPlatformsManager> manager;
  JWOpenPlatformsManager::Factory factory;
  int made = 0;
};
Shared& shared() {
  static auto* s = new Shared;
  return *s;
}
}  // namespace

std::shared_ptr<JWOpenPlatformsManager> JWOpenPlatformsManager::sharedInstance() {
  auto& s = shared();
  if (!s.manager) {
    s.manager = s.factory ? s.factory() : std::make_shared<JWOpenPlatformsManager>();
    ++s.made;
  }
  return s.manager;
}

void JWOpenPlatformsManager::releaseSharedInstance() { shared().manager.reset(); }
bool JWOpenPlatformsManager::hasSharedInstance() { return shared().manager != nullptr; }
void JWOpenPlatformsManager::setFactory(Factory factory) { shared().factory = std::move(factory); }
int JWOpenPlatformsManager::instancesMade() { return shared().made; }

void JWOpenPlatformsManager::requestTokenWithBindType(int bindType) {
  if (bindType == JWBindTypeSina) {
    platform::Dictionary info;
    info.set(kKeyBindType, uint32_t(JWBindTypeSina));
    platform::NotificationCenter::defaultCenter().post(kNotifyShowSharedBindRequst, nullptr, info);
    return;
  }
  // No QQ client here: the authorisation cannot start.
  JWStatusBarWindow::displayMessage(JWStatusMessage(uikit::localized("QQ授权失败或取消"), JWStatusMessageTypeFailure));
}

void JWOpenPlatformsManager::checkOpenIDWhetherActivatedWithOpenID(const std::string&, const std::string& tokenType,
                                                                   bool) {
  LOG_INFO("open-ID check for a {} identity: the web API is not built yet", tokenType);
}

void JWOpenPlatformsManager::bindingOpenID(const std::string&, const std::string&, int bindType) {
  LOG_INFO("binding of a type-{} identity: the web API is not built yet", bindType);
}
