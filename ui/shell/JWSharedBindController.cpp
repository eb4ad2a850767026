/*
 * Walks the user through the Weibo sign-in page and turns its closing redirect into a
 * notification. setControllerType builds the request address and the redirect to watch for, and
 * viewDidLoad lays out the page and loads that address. Navigations then pass through
 * shouldStartLoadWithRequest, which lets ordinary pages load and reads the token and user ID out
 * of the redirect. The grant goes out through NotificationCenter; the delegate hears only of the
 * back button.
 */
#include "ui/shell/JWSharedBindController.h"

#include <QUrl>
#include <QUrlQuery>

#include "engine/core/JQServerConfig.h"
#include "engine/root/JQTradeService.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "ui/kit/JWStatusBarWindow.h"
#include "ui/quote/JWTextWebView.h"
#include "ui/shell/JWOpenPlatformsManager.h"
#include "ui/uikit/Font.h"
#include "ui/uikit/Image.h"
#include "ui/uikit/Localization.h"
#include "ui/uikit/Palette.h"
#include "ui/uikit/Screen.h"

using namespace uikit;

namespace {

// Pairs "k=v&k2=v2" percent-decoded ("+" stays a plus: OAuth values are not form-encoded).
std::optional<std::string> weiboPairValue(const QString& pairs, const QString& key) {
  // QUrlQuery takes the bare pairs, without "?" or "#", so one helper serves both fragment and
  // query: "access_token=a%2Bb&uid=12" gives "a+b" for the token. When a key is repeated, its
  // first value is returned.
  const QUrlQuery query(pairs);
  if (!query.hasQueryItem(key)) return std::nullopt;
  const QString value = query.queryItemValue(key, QUrl::FullyDecoded);
  // An empty value counts as a missing one, so "access_token=&uid=12" yields no grant.
  if (value.isEmpty()) return std::nullopt;
  return value.toStdString();
}

}  // namespace

JWSharedBindController::WeiboSettings JWSharedBindController::weiboSettings() {
  WeiboSettings settings;
  const auto config = JQServerConfig::current();
  // Without a configuration the redirect URI is a bare path with no host. isRedirect then refuses
  // every address, and no grant is caught.
  std::string host = config ? config->webHost : std::string();
  while (!host.empty() && host.back() == '/') host.pop_back();
  settings.redirectURI = host + "/oauth/get-sina-callback";
  return settings;
}

// The redirect URI is an address itself, so unencoded reserved characters in it could be read as
// part of the outer query. The "?" is appended unconditionally, so authorizeURL must come without
// a query.
std::string JWSharedBindController::authorisationURL(const WeiboSettings& settings) {
  return settings.authorizeURL + "?client_id=" + JQTradeService::percentEncode(settings.appKey) +
         "&redirect_uri=" + JQTradeService::percentEncode(settings.redirectURI) + "&response_type=token&display=mobile";
}

bool JWSharedBindController::isRedirect(const std::string& url, const std::string& redirectURI) {
  const QUrl a(QString::fromStdString(url), QUrl::StrictMode);
  const QUrl b(QString::fromStdString(redirectURI), QUrl::StrictMode);
  // An address that fails the strict parse is not the redirect, and the caller loads it like any
  // other page.
  if (!a.isValid() || !b.isValid() || b.host().isEmpty()) return false;
  // A missing path equals "/", and paths are compared decoded, so "/%61" matches "/a".
  auto path = [](const QUrl& u) {
    QString p = u.path(QUrl::FullyDecoded);
    return p.isEmpty() ? QString("/") : p;
  };
  // Ports compare as written: an explicit ":443" differs from no port, even under https. Query and
  // fragment are left out because they carry the answer and differ each time.
  return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
         a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && a.port(-1) == b.port(-1) && path(a) == path(b) &&
         a.userInfo().isEmpty();
}

// Both values must come from the same part; a token in the fragment with a uid in the query gives
// nullopt. The parts stay encoded until they are split, so a "%26" inside a value does not end it.
std::optional<JWSharedBindController::Grant> JWSharedBindController::grantOfRedirect(const std::string& url) {
  const QUrl u(QString::fromStdString(url));
  // The token flow answers in the fragment; a query is read too.
  for (const QString& pairs : {u.fragment(QUrl::FullyEncoded), u.query(QUrl::FullyEncoded)}) {
    auto token = weiboPairValue(pairs, "access_token");
    auto uid = weiboPairValue(pairs, "uid");
    if (token && uid) return Grant{std::move(*token), std::move(*uid)};
  }
  return std::nullopt;
}

JWSharedBindController::JWSharedBindController(WeiboSettings settings) : weibo_(std::move(settings)) {
  webView_ = WebView::make({0, 0, 320, Screen::isTall() ? 504.0 : 416.0});
  // make may return null; the text view then takes its place, and the other methods use webView_
  // without a check.
  if (!webView_) webView_ = std::make_shared<JWTextWebView>(Rect{0, 0, 320, Screen::isTall() ? 504.0 : 416.0});
}

void JWSharedBindController::setControllerType(int controllerType, int bindingType) {
  controllerType_ = controllerType;
  bindingType_ = bindingType;
  cancelButtonTitle_ = controllerType == 1 ? "返回" : controllerType == 2 ? "取消" : cancelButtonTitle_;
  // For another binding type urlString_ stays empty: viewDidLoad loads nothing and navigations are
  // not examined.
  if (bindingType == JWBindTypeSina) {
    urlString_ = authorisationURL(weibo_);
    redirectURI_ = weibo_.redirectURI;
  }
}

void JWSharedBindController::loadView() {
  setView(std::make_shared<View>(Rect{0, 0, 320, Screen::isTall() ? 504.0 : 416.0}));
}

void JWSharedBindController::viewDidLoad() {
  JWBaseViewController::viewDidLoad();
  setTitle(localized("登录"));
  cancelButton_ = std::make_shared<Button>(Rect{12, 9, 40, 26});
  cancelButton_->titleLabel()->setFont(Font::boldSystemFont(15));
  cancelButton_->setTitleEdgeInsets({0, 1, 0, 0});
  cancelButton_->setTitleColor(palette::kPaleTitleGrey, ControlStateNormal);
  cancelButton_->setTitle(localized(cancelButtonTitle_), ControlStateNormal);
  cancelButton_->setBackgroundImage(Image::named("topbtn_edit.png"), ControlStateNormal);
  // The button belongs to this controller, so a strong capture in its action would keep the two
  // alive in a cycle.
  std::weak_ptr<ViewController> weak = weak_from_this();
  cancelButton_->addTarget(
      [weak](Control&) {
        if (auto self = std::static_pointer_cast<JWSharedBindController>(weak.lock())) self->onBackButton();
      },
      ControlEventTouchUpInside);
  auto item = std::make_shared<BarButtonItem>();
  item->customView = cancelButton_;
  navigationItem().leftBarButtonItem = item;
  navigationItem().hidesBackButton = true;
  webView_->setFrame(view()->bounds());
  view()->addSubview(webView_);
  failureLabel_ = std::make_shared<Label>(view()->bounds());
  failureLabel_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
  failureLabel_->setBackgroundColor(palette::kScreenBackground);
  failureLabel_->setTextColor(palette::kValueSilver);
  failureLabel_->setFont(Font::systemFont(15));
  failureLabel_->setTextAlignment(TextAlignment::Center);
  failureLabel_->setText(localized(WebView::kLoadFailedText));
  failureLabel_->setHidden(true);
  view()->addSubview(failureLabel_);
  // The pointer shares the controller's ownership but points at its delegate base.
  // shared_from_this needs an owning shared_ptr, so this cannot move to the constructor. It
  // precedes the load so that the first navigation is seen.
  webView_->setDelegate(std::shared_ptr<WebViewDelegate>(shared_from_this(), static_cast<WebViewDelegate*>(this)));
  if (!urlString_.empty()) webView_->loadRequest(urlString_);
}

void JWSharedBindController::webViewDidStartLoad(WebView&) {
  if (failureLabel_) failureLabel_->setHidden(true);
}

void JWSharedBindController::webViewDidFailLoad(WebView&, const std::string& error) {
  // The redirect caught ends the page's loading on purpose.
  if (granted_) return;
  LOG_INFO("the authorisation page did not load: {}", error);
  // Laid over the page, which then hides what the web engine shows itself.
  if (failureLabel_) failureLabel_->setHidden(false);
}

void JWSharedBindController::onBackButton() {
  view()->endEditing(true);
  if (auto d = delegate_.lock()) d->bindControllerShouldDismiss(*this);
}

bool JWSharedBindController::shouldStartLoadWithRequest(WebView& webView, const std::string& url, int) {
  if (bindingType_ != JWBindTypeSina) return true;
  if (!isRedirect(url, redirectURI_)) return true;
  // The redirect ends the authorisation; it is never loaded.
  const auto grant = grantOfRedirect(url);
  // The page stays open without a grant, and granted_ stays false, so later load failures are
  // still shown.
  if (!grant) {
    LOG_WARN("Weibo redirect without an access token and a user ID");
    return false;
  }
  // Set before stopLoading, which may be reported as a failed load; webViewDidFailLoad would
  // otherwise cover the page with its message.
  granted_ = true;
  JWStatusBarWindow::displayMessage(localized("新浪授权成功"));
  platform::Dictionary info;
  info.set(kKeyBindType, uint32_t(JWBindTypeSina));
  info.set(kKeyToken, grant->accessToken);
  info.set(kKeyOpenID, grant->uid);
  platform::NotificationCenter::defaultCenter().post(kNotifySharedAccessTokenSuccessful, nullptr, info);
  webView.stopLoading();
  return false;
}
