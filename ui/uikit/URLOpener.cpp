/*
 * Passes an address to the installed handler if there is one, otherwise through a strict check to
 * the desktop; both report success as a bool.
 */
#include "ui/uikit/URLOpener.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

#include "platform/Log.h"

namespace uikit {

namespace {
URLOpener::Handler& installedOpener() {
  static URLOpener::Handler handler;
  return handler;
}

bool openWithSystem(const std::string& url) {
  const QUrl address(QString::fromStdString(url), QUrl::StrictMode);
  // A bare host name parses as a relative address with no scheme, so it is refused here.
  if (!address.isValid() || address.scheme().isEmpty()) {
    LOG_WARN("not an address to open: '{}'", url);
    return false;
  }
  return QDesktopServices::openUrl(address);
}
}  // namespace

bool URLOpener::openURL(const std::string& url) {
  const auto& handler = installedOpener();
  return handler ? handler(url) : openWithSystem(url);
}

URLOpener::Handler URLOpener::setHandler(Handler handler) {
  auto previous = std::move(installedOpener());
  installedOpener() = std::move(handler);
  return previous;
}

}  // namespace uikit
