#pragma once

// The broker's news list over HTTP: "GET /newslist.php?symbol=00700.hk&page=1&n=500"
// answers {"data": [{"id", "time", "title", "symbol"}, ...]}, newest first,
// with the list of that symbol. Symbols without a list set by a test get a
// small synthetic one, the same on every request of a day and dated the
// day before. Can fail on request.
// "GET /view.php?id=5000&skin=1&from=1" answers the article page of an item
// the broker has listed, with a jump link per symbol of the item;
// "GET /jump.php?symbol=00700.hk" answers the page of a symbol its news name.
// Unknown or malformed ids and symbols answer 404.
//
// Threads: the handler runs on the HTTP server's threads, several at a time;
// the setters are safe from any thread.

#include "devbroker/DevBrokerServer.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace devbroker {

struct NewsEntry {
  uint32_t id = 0;
  uint32_t time = 0;  // Unix seconds
  std::string title;
  std::vector<std::string> symbols;  // "00700.hk"; the first is the list's own
};

class NewsService {
 public:
  static constexpr const char* kPath = "/newslist.php";
  static constexpr const char* kViewPath = "/view.php";
  static constexpr const char* kJumpPath = "/jump.php";
  static constexpr size_t kMaxPageSize = 500;
  // The pages are read on the app's dark page: links in a light blue, not
  // the browser's dark one.
  static constexpr const char* kPageStyle = "a{color:#4299fe}";

  // Registers the routes on `server`; destroying the service takes them off
  // again, waiting for requests under way.
  explicit NewsService(DevBrokerServer& server);
  ~NewsService();
  NewsService(const NewsService&) = delete;
  NewsService& operator=(const NewsService&) = delete;

  void setNews(const std::string& symbol, std::vector<NewsEntry> entries);
  // The clock the synthetic lists are dated by; the system clock when unset.
  void setClock(std::function<int64_t()> now);
  // Answers the next `count` requests with status 503 and no body.
  void failNextRequests(size_t count);
  // Answers the next `count` requests with a body that is not a news list.
  void garbleNextRequests(size_t count);
  // Answers the next `count` requests, status 200, with `body` as it stands
  // (a list nested 60,000 deep, headlines of 400,000 characters).
  void answerNextWith(std::string body, size_t count = 1);
  // Requests seen for a symbol (all of them, failed ones included).
  size_t requestCount(const std::string& symbol) const;

  // The reply to one request (what the route serves).
  HttpReply answer(const HttpRequest& request);

  HttpReply article(const HttpRequest& request) const;
  HttpReply jump(const HttpRequest& request) const;

  // The synthetic list of a symbol on the day of `now` (Unix seconds; the
  // system clock when none): twelve items an hour apart, the newest on the
  // evening before that Hong Kong day.
  static std::vector<NewsEntry> syntheticNews(const std::string& symbol, std::optional<int64_t> now = std::nullopt);

 private:
  HttpServer& http_;
  mutable std::mutex mutex_;
  std::function<int64_t()> clock_;
  std::map<std::string, std::vector<NewsEntry>> news_;
  std::map<std::string, size_t> requestCounts_;
  // Items of the synthetic lists served so far, by id: their articles.
  std::map<uint32_t, NewsEntry> listed_;
  size_t failures_ = 0;
  size_t garbled_ = 0;
  size_t bodiesLeft_ = 0;
  std::string body_;
};

}  // namespace devbroker
