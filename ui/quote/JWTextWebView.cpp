/*
 * Turns one HTTP GET into a readable page: the body is cut into plain text and a list of links,
 * which are laid out in a scroll view. New loads, moves in the history and reloads all end in
 * fetch, which cancels the running call and starts another. Its answer arrives on the main queue
 * and goes through showHtml to pageOfHtml, then layoutPage. The history and its index are settled
 * before fetch runs, and call_ doubles as the loading flag, so it is cleared before a result is
 * reported.
 */
#include "ui/quote/JWTextWebView.h"

#include <algorithm>
#include <cctype>

#include "platform/MainQueue.h"
#include "ui/quote/QuoteStyle.h"
#include "ui/uikit/Localization.h"
#include "ui/uikit/Palette.h"

using namespace uikit;

namespace {

constexpr double kMargin = 10;
constexpr double kLinkHeight = 30;
constexpr std::size_t kMostLinks = 50;

std::string lower(std::string s) {
  // The unsigned char parameter matters: std::tolower is undefined for negative values, which the
  // bytes of UTF-8 text can be where char is signed.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return s;
}

// Makes one pass and never rescans its output, so "&amp;lt;" becomes "&lt;" and not "<". An entity
// outside the table is copied through unchanged.
std::string decodeEntities(const std::string& s) {
  static const std::pair<const char*, const char*> kEntities[] = {
      {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&nbsp;", " "}};
  std::string out;
  for (std::size_t i = 0; i < s.size();) {
    bool done = false;
    if (s[i] == '&') {
      for (const auto& [entity, text] : kEntities) {
        if (s.compare(i, std::char_traits<char>::length(entity), entity) == 0) {
          out += text;
          i += std::char_traits<char>::length(entity);
          done = true;
          break;
        }
      }
    }
    if (!done) out += s[i++];
  }
  return out;
}

// Blank runs become one space; line breaks stay (at most two in a row).
std::string foldBlanks(const std::string& s) {
  // Breaks before the first visible character are dropped, and blanks next to a break vanish: "a",
  // a space, three breaks, a space and "b" give "a", two breaks and "b".
  std::string out;
  int newlines = 0;
  bool space = false;
  for (char c : s) {
    if (c == '\n') {
      if (newlines < 2 && !out.empty()) out += '\n';
      ++newlines;
      space = false;
    } else if (c == ' ' || c == '\t' || c == '\r') {
      space = true;
    } else {
      if (space && newlines == 0 && !out.empty()) out += ' ';
      out += c;
      space = false;
      newlines = 0;
    }
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

// Searches a lowered copy but cuts the value from the original, so the value keeps its case;
// `name` must be lower case. A quoted value runs to the matching quote, and an unclosed one gives
// an empty string.
std::string attribute(const std::string& tag, const std::string& name) {
  const std::string l = lower(tag);
  const auto at = l.find(name + "=");
  if (at == std::string::npos) return {};
  std::size_t i = at + name.size() + 1;
  if (i >= tag.size()) return {};
  const char quote = tag[i];
  if (quote == '"' || quote == '\'') {
    const auto end = tag.find(quote, i + 1);
    return end == std::string::npos ? std::string() : tag.substr(i + 1, end - i - 1);
  }
  const auto end = tag.find_first_of(" >", i);
  return tag.substr(i, end == std::string::npos ? std::string::npos : end - i);
}

// With a base path of /a/b?q=c/d, "/e" gives /e on the same host and "e" gives /a/e. The query is
// cut off first so that a slash inside it isn't taken for a folder. When the base has no path, the
// last slash belongs to "://", and the host plus "/" is used instead.
std::string absolute(const std::string& href, const std::string& base) {
  if (href.find("://") != std::string::npos || href.rfind("javascript:", 0) == 0 || href.rfind("mailto:", 0) == 0)
    return href;
  const auto scheme = base.find("://");
  if (scheme == std::string::npos) return href;
  const auto hostEnd = base.find('/', scheme + 3);
  const std::string origin = base.substr(0, hostEnd);
  if (!href.empty() && href[0] == '/') return origin + href;
  const auto query = base.find('?');
  const std::string path = base.substr(0, query);
  const auto slash = path.rfind('/');
  return (slash != std::string::npos && slash > scheme + 2 ? path.substr(0, slash + 1) : origin + "/") + href;
}

}  // namespace

void JWTextWebView::registerAsWebView() {
  WebView::registerMaker([](const Rect& frame) { return std::make_shared<JWTextWebView>(frame); });
}

JWTextWebView::JWTextWebView(const Rect& frame) : WebView(frame) {
  setBackgroundColor(quotestyle::kScreenBackground);
  scroll_ = std::make_shared<ScrollView>(bounds());
  scroll_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
  scroll_->setBackgroundColor(Color::clear());
  // The height starts at 0; layoutPage measures the text and sets it.
  textLabel_ = std::make_shared<Label>(Rect{kMargin, kMargin, frame.width() - 2 * kMargin, 0});
  textLabel_->setNumberOfLines(0);
  textLabel_->setLineBreakMode(LineBreakMode::WordWrap);
  textLabel_->setFont(Font::systemFont(15));
  textLabel_->setTextColor(quotestyle::kLightText);
  textLabel_->setBackgroundColor(Color::clear());
  scroll_->addSubview(textLabel_);
  addSubview(scroll_);
}

JWTextWebView::~JWTextWebView() {
  if (call_) call_->cancel();
}

// Text inside a link goes both to the page text and to the link's own title. Entities are decoded
// only after the tags are gone, so an encoded "&lt;b&gt;" shows as text and is not dropped as a
// tag.
JWTextWebView::Page JWTextWebView::pageOfHtml(const std::string& html, const std::string& base) {
  Page page;
  std::string text;
  std::optional<Link> open;
  bool skipping = false;  // inside <script> or <style>
  for (std::size_t i = 0; i < html.size();) {
    if (html[i] != '<') {
      const auto next = html.find('<', i);
      const std::string run = html.substr(i, next == std::string::npos ? std::string::npos : next - i);
      if (!skipping) {
        text += run;
        if (open) open->text += run;
      }
      i = next == std::string::npos ? html.size() : next;
      continue;
    }
    const auto end = html.find('>', i);
    // A "<" that is never closed ends the scan; the text and links gathered so far are kept.
    if (end == std::string::npos) break;
    const std::string tag = html.substr(i + 1, end - i - 1);
    // The search starts at position 1 to keep the slash of a closing tag in the name: "/p" stays
    // "/p", while "br/" becomes "br".
    const std::string name = lower(tag.substr(0, tag.find_first_of(" \t\r\n/", 1)));
    if (name == "script" || name == "style") skipping = true;
    if (name == "/script" || name == "/style") skipping = false;
    // Surplus breaks are harmless because foldBlanks keeps two at most: "</p><p>" leaves one empty
    // line.
    if (name == "br" || name == "p" || name == "/p" || name == "div" || name == "/div" || name == "li" ||
        name == "h1" || name == "/h1" || name == "h2" || name == "/h2" || name == "tr")
      text += '\n';
    if (name == "a") {
      // Decoded before it is resolved, so "&amp;" between query parameters becomes a plain "&". An
      // anchor without an href opens no link.
      const std::string href = attribute(tag, "href");
      if (!href.empty()) open = Link{absolute(decodeEntities(href), base), {}};
    } else if (name == "/a" && open) {
      open->text = foldBlanks(decodeEntities(open->text));
      // Links past the limit get no row, but their words remain in the page text.
      if (page.links.size() < kMostLinks) page.links.push_back(std::move(*open));
      open.reset();
    }
    i = end + 1;
  }
  page.text = foldBlanks(decodeEntities(text));
  return page;
}

void JWTextWebView::startLoad(const std::string& url) {
  // A new page drops the pages ahead of the current one.
  if (!history_.empty()) history_.resize(historyIndex_ + 1);
  // With three pages and the index at 0, one page is kept and the new one lands at index 1, so
  // there is nothing to go forward to.
  history_.push_back(url);
  historyIndex_ = history_.size() - 1;
  fetch(url);
}

// The index moves only after shouldNavigate agrees, so a refusal leaves both page and position
// alone. The list itself isn't cut, which keeps the way back and forward open.
void JWTextWebView::moveInHistory(std::size_t index) {
  if (index >= history_.size() || !shouldNavigate(history_[index], WebViewDelegate::kBackForward)) return;
  historyIndex_ = index;
  fetch(history_[index]);
}

void JWTextWebView::goBack() {
  if (canGoBack()) moveInHistory(historyIndex_ - 1);
}
void JWTextWebView::goForward() {
  if (canGoForward()) moveInHistory(historyIndex_ + 1);
}

void JWTextWebView::reload() {
  if (history_.empty() || !shouldNavigate(url_, WebViewDelegate::kReload)) return;
  fetch(url_);
}

void JWTextWebView::stopLoading() {
  if (!call_) return;
  // call_ is emptied before didFailLoad, so isLoading() is already false when the failure is
  // reported.
  call_->cancel();
  call_.reset();
  didFailLoad("stopped");
}

void JWTextWebView::evaluateJavaScript(const std::string&, ScriptCompletion completion) {
  if (!completion) return;
  // The completion is handed to the main queue rather than called here, and receives no value.
  platform::mainQueue()->async([completion = std::move(completion)] { completion(std::nullopt); });
}

void JWTextWebView::fetch(const std::string& url) {
  // Set before the request because showHtml resolves the page's relative links against it.
  url_ = url;
  if (call_) call_->cancel();
  textLabel_->setText(localized("正在加载..."));
  // page_ still holds the previous page here, so its link rows are laid out again below the
  // loading text.
  layoutPage();
  std::weak_ptr<View> weak = weak_from_this();
  platform::HttpClient::Options options;
  options.maxBytes = 1024 * 1024;
  call_ = platform::HttpClient::start({platform::HttpClient::Method::kGet, url, {}, {}, {}}, options,
                                      platform::mainQueue(), [weak](const platform::HttpClient::Result& result) {
                                        // The callback holds the view weakly, so a pending load
                                        // doesn't keep it alive and an answer after its end is
                                        // ignored.
                                        auto self = std::static_pointer_cast<JWTextWebView>(weak.lock());
                                        if (!self) return;
                                        self->call_.reset();
                                        if (result.ok()) {
                                          self->showHtml(result.body);
                                          self->didFinishLoad();
                                        } else {
                                          self->showLoadFailure();
                                          self->didFailLoad(result.error);
                                        }
                                      });
  didStartLoad();
}

// Going through showHtml replaces page_ as well, which removes the link rows of the page shown
// before.
void JWTextWebView::showLoadFailure() {
  if (call_) call_->cancel();
  call_.reset();
  showHtml("<p>" + localized(kLoadFailedText) + "</p>");
}

void JWTextWebView::showHtml(const std::string& html) {
  page_ = pageOfHtml(html, url_);
  textLabel_->setText(page_.text);
  layoutPage();
}

// Rebuilds the link rows from page_ each time. With a text height of 100 the first row starts at
// 120 and the second at 150; two rows make the content 190 high.
void JWTextWebView::layoutPage() {
  for (const auto& b : linkButtons_) b->removeFromSuperview();
  linkButtons_.clear();
  const double width = bounds().width() - 2 * kMargin;
  const double textHeight = textLabel_->font().sizeOfText(textLabel_->text(), width, 0).height;
  textLabel_->setFrame({kMargin, kMargin, width, textHeight});
  double y = kMargin + textHeight + kMargin;
  std::weak_ptr<View> weak = weak_from_this();
  for (const Link& link : page_.links) {
    auto button = std::make_shared<Button>(Rect{kMargin, y, width, kLinkHeight});
    button->setTitle(link.text.empty() ? link.url : link.text, ControlStateNormal);
    button->setTitleColor(palette::kWebLink, ControlStateNormal);
    button->titleLabel()->setFont(Font::systemFont(14));
    button->addTarget(
        [weak, url = link.url](Control&) {
          if (auto self = std::static_pointer_cast<JWTextWebView>(weak.lock()))
            self->loadRequest(url, WebViewDelegate::kLinkClicked);
        },
        ControlEventTouchUpInside);
    scroll_->addSubview(button);
    linkButtons_.push_back(button);
    y += kLinkHeight;
  }
  scroll_->setContentSize({bounds().width(), y + kMargin});
}
