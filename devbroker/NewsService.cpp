/*
 * Serves a stock's news as a paged JSON list, an HTML page for one article, and an HTML page of
 * the articles naming a symbol. Lists set by tests take precedence; for other symbols a list is
 * generated on request and remembered in listed_, which is how the two HTML pages can find its
 * articles afterwards. An article or symbol that is in neither store gets a not-found reply. The
 * handlers and the test controls share their state under mutex_, and pages are built from copies
 * after it is released.
 */
#include "devbroker/NewsService.h"
#include "devbroker/HtmlText.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <ctime>
#include <optional>

namespace devbroker {

namespace {

constexpr size_t kMaxSymbolLength = 32;

// A positive decimal number of at most six digits.
std::optional<size_t> positiveNumber(const std::string* text, size_t fallback) {
  // A missing parameter takes the fallback, but one that is present and bad, such as "0", "-1",
  // "5x" or an empty text, gives nothing and so a bad request.
  if (!text) return fallback;
  size_t value = 0;
  const auto* end = text->data() + text->size();
  const auto [ptr, ec] = std::from_chars(text->data(), end, value);
  if (ec != std::errc() || ptr != end || value == 0 || text->size() > 6) return std::nullopt;
  return value;
}

// Comma-separated without spaces: two symbols give "00700.hk,AAPL.us", none gives an empty string.
std::string joined(const std::vector<std::string>& symbols) {
  std::string out;
  for (const auto& s : symbols) out += (out.empty() ? "" : ",") + s;
  return out;
}

// Bounds the memory of generated articles; at twelve per symbol this is room for 10,000 symbols.
constexpr size_t kMaxListed = 120'000;
constexpr size_t kMostJumpItems = 20;


// A query value inside a link: anything but letters, digits and ".-_" is
// percent-encoded, then the whole is escaped for the attribute.
std::string queryValue(const std::string& text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // Goes byte by byte as unsigned char, which std::isalnum needs for bytes above 127. A space
  // becomes "%20", and each byte of a multi-byte character gets its own escape.
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '.' || c == '-' || c == '_') {
      out += char(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// The client sends the u32 id as a signed decimal ("-1" for none).
std::optional<uint32_t> articleID(const std::string* text) {
  // Eleven characters is the length of "-2147483648", the longest valid value.
  if (!text || text->empty() || text->size() > 11) return std::nullopt;
  int64_t value = 0;
  const auto* end = text->data() + text->size();
  const auto [ptr, ec] = std::from_chars(text->data(), end, value);
  if (ec != std::errc() || ptr != end || value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  // Negative values wrap to the upper half of the range: "-2" becomes 4294967294. jump() writes
  // its links with the reverse cast.
  return static_cast<uint32_t>(static_cast<int32_t>(value));
}

// "00700.hk", "AAPL.us": letters and digits, a dot, the market.
bool wellFormedSymbol(const std::string* text) {
  if (!text || text->empty() || text->size() > kMaxSymbolLength) return false;
  // Splits at the last dot, which must have text on both sides. An earlier dot then fails the
  // letter-and-digit test, so "a.b.hk" is refused.
  const auto dot = text->rfind('.');
  if (dot == 0 || dot == std::string::npos || dot + 1 == text->size()) return false;
  for (size_t i = 0; i < text->size(); ++i)
    if (i != dot && !std::isalnum(static_cast<unsigned char>((*text)[i]))) return false;
  return true;
}

// Hong Kong time, as the news list shows it.
std::string hongKongTime(uint32_t time) {
  // Shifts by eight hours and formats as UTC, independent of the machine's time zone: time 0 reads
  // "1970-01-01 08:00".
  const std::time_t t = static_cast<std::time_t>(time) + 8 * 3600;
  std::tm tm{};
  gmtime_r(&t, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &tm);
  return text;
}

// Escapes the title but inserts the body as it is, so callers must escape whatever text they put
// into it.
HttpReply htmlPage(const std::string& title, const std::string& body) {
  return {200,
          "text/html; charset=utf-8",
          "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + escapeHtml(title) + "</title><style>" +
              std::string(NewsService::kPageStyle) +
              "</style></head><body style=\"background:#1e2127;color:#d9d9d9\">" + body + "</body></html>",
          {}};
}

}  // namespace

NewsService::NewsService(DevBrokerServer& server) : http_(server.http()) {
  http_.handle(
      "GET", kPath, [this](const HttpRequest& request) { return answer(request); }, this);
  http_.handle(
      "GET", kViewPath, [this](const HttpRequest& request) { return article(request); }, this);
  http_.handle(
      "GET", kJumpPath, [this](const HttpRequest& request) { return jump(request); }, this);
}

// Takes the handlers off the server while the state they use still exists.
NewsService::~NewsService() { http_.release(this); }

// An empty function returns the service to the system time. The clock is called with mutex_ held,
// so it must not call back into this service.
void NewsService::setClock(std::function<int64_t()> now) {
  std::lock_guard lock(mutex_);
  clock_ = std::move(now);
}

void NewsService::setNews(const std::string& symbol, std::vector<NewsEntry> entries) {
  std::lock_guard lock(mutex_);
  // An empty list also counts as set: the symbol then answers with no news, not with generated
  // entries.
  news_[symbol] = std::move(entries);
}

void NewsService::failNextRequests(size_t count) {
  std::lock_guard lock(mutex_);
  // Sets the number of failures left and does not add to it, so 0 cancels those still pending. The
  // two setters below work the same way.
  failures_ = count;
}

void NewsService::garbleNextRequests(size_t count) {
  std::lock_guard lock(mutex_);
  garbled_ = count;
}

void NewsService::answerNextWith(std::string body, size_t count) {
  std::lock_guard lock(mutex_);
  body_ = std::move(body);
  bodiesLeft_ = count;
}

size_t NewsService::requestCount(const std::string& symbol) const {
  std::lock_guard lock(mutex_);
  const auto it = requestCounts_.find(symbol);
  return it == requestCounts_.end() ? 0 : it->second;
}

// Checks the parameters first; a request refused there is neither counted nor uses up a planned
// failure.
HttpReply NewsService::answer(const HttpRequest& request) {
  const std::string* symbol = request.param("symbol");
  if (!symbol || symbol->empty() || symbol->size() > kMaxSymbolLength) return HttpReply::badRequest("symbol");
  const auto page = positiveNumber(request.param("page"), 1);
  const auto size = positiveNumber(request.param("n"), 20);
  if (!page || !size) return HttpReply::badRequest("page or n");
  const size_t pageSize = std::min(*size, kMaxPageSize);

  std::vector<NewsEntry> list;
  bool known = false;
  std::optional<int64_t> now;
  {
    std::lock_guard lock(mutex_);
    // Bounded: the map only grows by symbols that passed the length check,
    // and a test sets few; the counts are for the tests that ask.
    if (requestCounts_.size() < 10000 || requestCounts_.count(*symbol)) ++requestCounts_[*symbol];
    // Planned replies are used up in a fixed order: failures, then garbled lists, then given
    // bodies. One request takes only one of them, and it has been counted by then.
    if (failures_ > 0) {
      --failures_;
      return {503, "text/plain", ""};
    }
    if (garbled_ > 0) {
      --garbled_;
      return {200, "application/json", R"({"error":"no list"})"};
    }
    if (bodiesLeft_ > 0) {
      --bodiesLeft_;
      return {200, "application/json", body_};
    }
    const auto it = news_.find(*symbol);
    known = it != news_.end();
    if (known) list = it->second;
    if (clock_) now = clock_();
  }
  if (!known) {
    // Generated without the lock, which is taken again only to record the result. The full list is
    // recorded, not just the requested page, so every article of it can be opened.
    list = syntheticNews(*symbol, now);
    std::lock_guard lock(mutex_);
    for (const auto& e : list)
      if (listed_.size() < kMaxListed || listed_.count(e.id)) listed_[e.id] = e;
  }

  nlohmann::json data = nlohmann::json::array();
  // Pages count from 1: page 2 of size 5 covers indexes 5 to 9. A page past the end gives an empty
  // "data" array with status 200.
  const size_t first = (*page - 1) * pageSize;
  for (size_t i = first; i < list.size() && i < first + pageSize; ++i) {
    const auto& e = list[i];
    data.push_back({{"id", e.id}, {"time", e.time}, {"title", e.title}, {"symbol", joined(e.symbols)}});
  }
  nlohmann::json body = {{"data", std::move(data)}};
  // The symbol comes from the query and goes into generated titles, so it may hold invalid UTF-8.
  // The replace handler substitutes such bytes, where the default one would throw.
  return {200, "application/json", body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)};
}

HttpReply NewsService::article(const HttpRequest& request) const {
  const auto id = articleID(request.param("id"));
  if (!id) return HttpReply::notFound();
  std::optional<NewsEntry> entry;
  {
    std::lock_guard lock(mutex_);
    // Lists set by tests are searched before the generated ones, so a set entry wins when both
    // have the same id.
    for (const auto& [symbol, list] : news_) {
      const auto it = std::find_if(list.begin(), list.end(), [&](const NewsEntry& e) { return e.id == *id; });
      if (it != list.end()) {
        entry = *it;
        break;
      }
    }
    if (!entry) {
      const auto it = listed_.find(*id);
      if (it != listed_.end()) entry = it->second;
    }
  }
  if (!entry) return HttpReply::notFound();

  std::string body = "<h1>" + escapeHtml(entry->title) + "</h1><p>" + hongKongTime(entry->time) + "</p><p>" +
                     escapeHtml(entry->title) + "</p>";
  if (!entry->symbols.empty()) {
    body += "<p>相关股票：";
    // The link carries the percent-encoded symbol while the visible text shows it escaped only for
    // HTML.
    for (const auto& symbol : entry->symbols)
      body += " <a href=\"" + std::string(kJumpPath) + "?symbol=" + escapeHtml(queryValue(symbol)) + "\">" +
              escapeHtml(symbol) + "</a>";
    body += "</p>";
  }
  return htmlPage(entry->title, body);
}

// Collects up to kMostJumpItems articles whose symbols include the requested one, set news first
// and generated ones after. The comparison is exact, including case.
HttpReply NewsService::jump(const HttpRequest& request) const {
  const std::string* symbol = request.param("symbol");
  if (!wellFormedSymbol(symbol)) return HttpReply::notFound();
  std::vector<NewsEntry> items;
  const auto names = [&](const NewsEntry& e) {
    return std::find(e.symbols.begin(), e.symbols.end(), *symbol) != e.symbols.end();
  };
  {
    std::lock_guard lock(mutex_);
    for (const auto& [own, list] : news_)
      for (const auto& e : list)
        if (items.size() < kMostJumpItems && names(e)) items.push_back(e);
    for (const auto& [id, e] : listed_)
      if (items.size() < kMostJumpItems && names(e)) items.push_back(e);
  }
  // Only symbols the broker's news name lead anywhere.
  if (items.empty()) return HttpReply::notFound();
  std::string body = "<h1>" + escapeHtml(*symbol) + "</h1><ul>";
  for (const auto& e : items)
    body += "<li><a href=\"" + std::string(kViewPath) + "?id=" + std::to_string(static_cast<int32_t>(e.id)) + "\">" +
            escapeHtml(e.title) + "</a> " + hongKongTime(e.time) + "</li>";
  body += "</ul>";
  return htmlPage(*symbol, body);
}

std::vector<NewsEntry> NewsService::syntheticNews(const std::string& symbol, std::optional<int64_t> now) {
  // A stable seed per symbol so every request of a day answers the same list.
  uint32_t seed = 2166136261u;
  // Unsigned arithmetic wraps modulo 2^32, so equal symbols give equal seeds in every run.
  for (unsigned char c : symbol) seed = (seed ^ c) * 16777619u;
  const int64_t at = now ? *now : static_cast<int64_t>(std::time(nullptr));
  constexpr int64_t kDay = 86'400, kHongKong = 8 * 3'600;
  // Shifting into Hong Kong time before rounding makes the day change at local midnight. For at =
  // 100000, 128800 rounds down to 86400, and taking the shift off gives 57600, which is 16:00 UTC.
  const int64_t midnight = (at + kHongKong) / kDay * kDay - kHongKong;
  // The newest on the evening before (20:00 to 22:59, Hong Kong time), so
  // none lies ahead of the clock.
  const auto newest = static_cast<uint32_t>(midnight - 4 * 3'600 + seed % (3 * 3'600));
  std::vector<NewsEntry> out;
  for (uint32_t i = 0; i < 12; ++i) {
    NewsEntry e;
    // The seed picks a block of 100 ids and the entry its place in it, starting at 1. The largest
    // is 9,999,912, well inside the signed range that article links use.
    e.id = (seed % 100'000u) * 100u + i + 1;
    // One hour apart, newest first, so the twelfth entry lies eleven hours before the first.
    e.time = newest - i * 3'600u;
    e.title = symbol + " 公司公告 " + std::to_string(i + 1);
    e.symbols = {symbol};
    out.push_back(std::move(e));
  }
  return out;
}

}  // namespace devbroker
