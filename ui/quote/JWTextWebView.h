#pragma once

// The in-app web page where no page engine runs (headless platforms and
// builds without Qt WebEngine): it fetches the page over HTTP and shows its
// text, with each link of the page as a row below that loads it (asking the
// delegate first, as a tap on a link would).

#include <memory>
#include <string>
#include <vector>

#include "platform/HttpClient.h"
#include "ui/uikit/WebView.h"
#include "ui/uikit/Button.h"
#include "ui/uikit/Label.h"
#include "ui/uikit/ScrollView.h"

class JWTextWebView : public uikit::WebView {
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

  bool canGoBack() const override { return historyIndex_ > 0; }
  bool canGoForward() const override { return historyIndex_ + 1 < history_.size(); }
  void goBack() override;
  void goForward() override;
  void reload() override;
  void stopLoading() override;
  bool isLoading() const override { return call_ != nullptr; }
  std::string url() const override { return url_; }
  // No script engine here: every script yields nothing.
  void evaluateJavaScript(const std::string& script, ScriptCompletion completion) override;
  const Page& page() const { return page_; }
  uikit::Label* textLabel() const { return textLabel_.get(); }
  const std::vector<std::shared_ptr<uikit::Button>>& linkButtons() const { return linkButtons_; }
  // Shows a page as if it had loaded (the answer of a load).
  void showHtml(const std::string& html);

 protected:
  void startLoad(const std::string& url) override;
  void showLoadFailure() override;

 private:
  void layoutPage();
  void fetch(const std::string& url);
  void moveInHistory(std::size_t index);

  std::string url_;
  std::vector<std::string> history_;
  std::size_t historyIndex_ = 0;
  Page page_;
  std::shared_ptr<uikit::ScrollView> scroll_;
  std::shared_ptr<uikit::Label> textLabel_;
  std::vector<std::shared_ptr<uikit::Button>> linkButtons_;
  std::shared_ptr<platform::HttpClient::Call> call_;
};
