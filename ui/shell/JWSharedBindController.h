#pragma once

// The Sina Weibo authorisation page: a web page that runs Weibo's OAuth2
// authorisation (the token flow) and catches the redirect carrying the
// access token. Only a navigation to the configured redirect URI (same
// scheme, host, port and path) counts; its access token and user ID are read
// from its fragment or query as percent-decoded pairs, and it is never
// loaded. The login screen pushes the page for a Weibo sign-in (origin 1),
// the share panel presents it to bind an identity (origin 2). Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "ui/kit/JWBaseViewController.h"
#include "ui/uikit/Button.h"
#include "ui/uikit/Label.h"
#include "ui/uikit/WebView.h"

class JWSharedBindController;

class JWSharedBindControllerDelegate {
 public:
  virtual void bindControllerShouldDismiss(JWSharedBindController& controller) = 0;

 protected:
  ~JWSharedBindControllerDelegate() = default;
};

class JWSharedBindController : public JWBaseViewController, public uikit::WebViewDelegate {
 public:
  struct WeiboSettings {
    std::string appKey = "397160284";
    std::string authorizeURL = "https://api.weibo.com/oauth2/authorize";
    std::string redirectURI;  // the web host's "/oauth/get-sina-callback"
  };
  // The application's key and Weibo's page, with the configuration's web
  // host for the redirect URI.
  static WeiboSettings weiboSettings();
  // The authorisation request, every query value encoded.
  static std::string authorisationURL(const WeiboSettings& settings);
  struct Grant {
    std::string accessToken;
    std::string uid;
  };
  // Whether `url` is the redirect URI; the grant when it holds both values.
  static bool isRedirect(const std::string& url, const std::string& redirectURI);
  static std::optional<Grant> grantOfRedirect(const std::string& url);

  // Authorises with `settings`; the program's page makers hand the defaults.
  explicit JWSharedBindController(WeiboSettings settings = weiboSettings());

  std::weak_ptr<JWSharedBindControllerDelegate> delegate() const { return delegate_; }
  void setDelegate(std::weak_ptr<JWSharedBindControllerDelegate> delegate) { delegate_ = std::move(delegate); }
  // 1: the login screen, 2: the share panel. Before the view loads.
  void setControllerType(int controllerType, int bindingType);
  int controllerType() const { return controllerType_; }
  int bindingType() const { return bindingType_; }
  const std::string& urlString() const { return urlString_; }
  uikit::Button* cancelButton() const { return cancelButton_.get(); }
  uikit::WebView* webView() const { return webView_.get(); }
  // The back button.
  void onBackButton();

  void loadView() override;
  void viewDidLoad() override;
  bool shouldStartLoadWithRequest(uikit::WebView& webView, const std::string& url, int navigationType) override;
  // A page that did not load (no network, say) is told over the page in the
  // program's own words, not the web engine's; the next load takes it away.
  void webViewDidStartLoad(uikit::WebView& webView) override;
  void webViewDidFailLoad(uikit::WebView& webView, const std::string& error) override;
  uikit::Label* failureLabel() const { return failureLabel_.get(); }

 private:
  const WeiboSettings weibo_;
  std::weak_ptr<JWSharedBindControllerDelegate> delegate_;
  int controllerType_ = 0;
  int bindingType_ = 0;
  std::string urlString_;
  std::string redirectURI_;
  std::string cancelButtonTitle_;
  std::shared_ptr<uikit::Button> cancelButton_;
  std::shared_ptr<uikit::WebView> webView_;
  std::shared_ptr<uikit::Label> failureLabel_;
  bool granted_ = false;  // the redirect with the grant was caught
};
