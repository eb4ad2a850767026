#pragma once

// Stands in for the in-app web page until the page engine is built: it
// fetches the page over HTTP and shows its text, with each link of the page
// as a row below that loads it (asking the delegate first, as a tap on a
// link would).

#include <memory>
#include <string>
#include <vector>

#include "platform/HttpClient.h"
#include "ui/kit/WebView.h"
#include "ui/uikit/Button.h"
#include "ui/uikit/Label.h"
#include "ui/uikit/ScrollView.h"

class JWTextWebView : public WebView {
 public:
  struct Link {
    std::string url;
    std::string text;
  };
  struct Page {
    std::string text;
    std::vector<Link> links;
  };

  static void registerAsWebView();

  explicit JWTextWebView(const uikit::Rect& frame);
  ~JWTextWebView() override;

  // The text of an HTML page (tags dropped, entities of the common kind
  // decoded, blank runs folded) and its links, made absolute against `base`.
  static Page pageOfHtml(const std::string& html, const std::string& base);

  const std::string& currentURL() const { return url_; }
  const Page& page() const { return page_; }
  uikit::Label* textLabel() const { return textLabel_.get(); }
  const std::vector<std::shared_ptr<uikit::Button>>& linkButtons() const { return linkButtons_; }
  // Shows a page as if it had loaded (tests, and the answer of a load).
  void showHtml(const std::string& html);

 protected:
  void startLoad(const std::string& url) override;

 private:
  void layoutPage();

  std::string url_;
  Page page_;
  std::shared_ptr<uikit::ScrollView> scroll_;
  std::shared_ptr<uikit::Label> textLabel_;
  std::vector<std::shared_ptr<uikit::Button>> linkButtons_;
  std::shared_ptr<platform::HttpClient::Call> call_;
};
