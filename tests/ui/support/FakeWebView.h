#pragma once

// A web view for tests: it records the loads its delegate allowed, keeps a
// history like a browser, and loads nothing; the test says when a load
// finishes or fails and what the page script yields.

#include <optional>
#include <string>
#include <vector>

#include "ui/uikit/WebView.h"

namespace uitest {

class FakeWebView : public uikit::WebView {
 public:
  using WebView::WebView;

  std::vector<std::string> loads;    // every load that went ahead, in order
  std::vector<std::string> scripts;  // every script run
  std::optional<std::string> scriptResult;
  int stops = 0;
  int failuresShown = 0;  // the failure text shown in place of a page
  std::vector<std::string> failures;  // every failed load, in order

  // A navigation the page itself starts (a link, a form post): asked first.
  bool navigate(const std::string& url, int type) {
    if (!shouldNavigate(url, type)) return false;
    startLoad(url);
    return true;
  }
  void finish() {
    loading_ = false;
    didFinishLoad();
  }
  void fail(const std::string& error) {
    loading_ = false;
    failures.push_back(error);
    didFailLoad(error);
  }

  bool canGoBack() const override { return index_ > 0; }
  bool canGoForward() const override { return index_ + 1 < history_.size(); }
  void goBack() override {
    if (canGoBack() && shouldNavigate(history_[index_ - 1], uikit::WebViewDelegate::kBackForward)) show(--index_);
  }
  void goForward() override {
    if (canGoForward() && shouldNavigate(history_[index_ + 1], uikit::WebViewDelegate::kBackForward)) show(++index_);
  }
  void reload() override {
    if (!history_.empty() && shouldNavigate(history_[index_], uikit::WebViewDelegate::kReload)) show(index_);
  }
  void stopLoading() override {
    ++stops;
    loading_ = false;
  }
  bool isLoading() const override { return loading_; }
  std::string url() const override { return history_.empty() ? std::string() : history_[index_]; }
  void evaluateJavaScript(const std::string& script, ScriptCompletion completion) override {
    scripts.push_back(script);
    if (completion) completion(scriptResult);
  }

 protected:
  void showLoadFailure() override { ++failuresShown; }
  void startLoad(const std::string& url) override {
    if (!history_.empty()) history_.resize(index_ + 1);
    history_.push_back(url);
    show(history_.size() - 1);
  }

 private:
  void show(std::size_t index) {
    index_ = index;
    loads.push_back(history_[index]);
    loading_ = true;
    didStartLoad();
  }
  std::vector<std::string> history_;
  std::size_t index_ = 0;
  bool loading_ = false;
};

}  // namespace uitest
