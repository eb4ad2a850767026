#include "devbroker/NewsService.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <optional>

namespace devbroker {

namespace {

constexpr size_t kMaxSymbolLength = 32;

// A positive decimal number of at most six digits.
std::optional<size_t> positiveNumber(const std::string* text, size_t fallback) {
  if (!text) return fallback;
  size_t value = 0;
  const auto* end = text->data() + text->size();
  const auto [ptr, ec] = std::from_chars(text->data(), end, value);
  if (ec != std::errc() || ptr != end || value == 0 || text->size() > 6) return std::nullopt;
  return value;
}

std::string joined(const std::vector<std::string>& symbols) {
  std::string out;
  for (const auto& s : symbols) out += (out.empty() ? "" : ",") + s;
  return out;
}

}  // namespace

NewsService::NewsService(DevBrokerServer& server) {
  server.http().handle("GET", kPath, [this](const HttpRequest& request) { return answer(request); });
}

void NewsService::setNews(const std::string& symbol, std::vector<NewsEntry> entries) {
  std::lock_guard lock(mutex_);
  news_[symbol] = std::move(entries);
}

void NewsService::failNextRequests(size_t count) {
  std::lock_guard lock(mutex_);
  failures_ = count;
}

void NewsService::garbleNextRequests(size_t count) {
  std::lock_guard lock(mutex_);
  garbled_ = count;
}

size_t NewsService::requestCount(const std::string& symbol) const {
  std::lock_guard lock(mutex_);
  const auto it = requestCounts_.find(symbol);
  return it == requestCounts_.end() ? 0 : it->second;
}

HttpReply NewsService::answer(const HttpRequest& request) {
  const std::string* symbol = request.param("symbol");
  if (!symbol || symbol->empty() || symbol->size() > kMaxSymbolLength) return HttpReply::badRequest("symbol");
  const auto page = positiveNumber(request.param("page"), 1);
  const auto size = positiveNumber(request.param("n"), 20);
  if (!page || !size) return HttpReply::badRequest("page or n");
  const size_t pageSize = std::min(*size, kMaxPageSize);

  std::vector<NewsEntry> list;
  bool known = false;
  {
    std::lock_guard lock(mutex_);
    // Bounded: the map only grows by symbols that passed the length check,
    // and a test sets few; the counts are for the tests that ask.
    if (requestCounts_.size() < 10000 || requestCounts_.count(*symbol)) ++requestCounts_[*symbol];
    if (failures_ > 0) {
      --failures_;
      return {503, "text/plain", ""};
    }
    if (garbled_ > 0) {
      --garbled_;
      return {200, "application/json", R"({"error":"no list"})"};
    }
    const auto it = news_.find(*symbol);
    known = it != news_.end();
    if (known) list = it->second;
  }
  if (!known) list = syntheticNews(*symbol);

  nlohmann::json data = nlohmann::json::array();
  const size_t first = (*page - 1) * pageSize;
  for (size_t i = first; i < list.size() && i < first + pageSize; ++i) {
    const auto& e = list[i];
    data.push_back({{"id", e.id}, {"time", e.time}, {"title", e.title}, {"symbol", joined(e.symbols)}});
  }
  nlohmann::json body = {{"data", std::move(data)}};
  return {200, "application/json", body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)};
}

std::vector<NewsEntry> NewsService::syntheticNews(const std::string& symbol) {
  // A stable seed per symbol so every request answers the same list.
  uint32_t seed = 2166136261u;
  for (unsigned char c : symbol) seed = (seed ^ c) * 16777619u;
  const uint32_t newest = 1'700'000'000u + (seed % 86'400u);
  std::vector<NewsEntry> out;
  for (uint32_t i = 0; i < 12; ++i) {
    NewsEntry e;
    e.id = (seed % 100'000u) * 100u + i + 1;
    e.time = newest - i * 3'600u;
    e.title = symbol + " 公司公告 " + std::to_string(i + 1);
    e.symbols = {symbol};
    out.push_back(std::move(e));
  }
  return out;
}

}  // namespace devbroker
