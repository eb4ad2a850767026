#pragma once

// The IPO requests over HTTP to the broker's web API under "/mobile/": the
// list of issues, subscription, modification, withdrawal, the records and
// their deletion. Every request carries "Accept: application/json" and all
// its parameters in the query: first the user pairs (user ID, web session
// key), then its own pairs in a fixed order, each pair closed by "&" and
// each value percent-encoded (RFC 3986 unreserved characters stay), so a
// session key with "+", "/" or "=", a Chinese name or a name with "&"
// reaches the server as it was.
//
//   JWIPONetworkClient client(JWIPONetworkClient::defaultBaseURL());
//   client.requestSubscribedListWithPage(1, [](auto reply, auto error) { ... });
//
// Completions run once, on the main queue: (the reply object, none) for a
// 2xx answer holding a JSON object, else (none, the error). Destroying the
// client, or cancelAll(), drops every completion still to come. Main thread
// only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>


#include "platform/HttpClient.h"
#include "ui/ipo/JWIPOJson.h"

class JWIPOStock;

struct JWIPOError {
  std::string domain;
  int64_t code = 0;
  std::string description;
};

class JWIPONetworkClient {
 public:
  // Who the requests act for, read when each request is built.
  struct Session {
    uint64_t userID = 0;  // 0 with nobody logged in
    std::string webSessionKey;
  };
  using SessionSource = std::function<Session()>;
  using Block = std::function<void(std::optional<jwipojson::Json> reply, std::optional<JWIPOError> error)>;
  using Pairs = std::vector<std::pair<std::string, std::string>>;

  // Transport failures carry this domain and the failure's number.
  static constexpr const char* kTransportErrorDomain = "JWIPONetworkClient";

  // The web host of the configuration followed by "/mobile/".
  static std::string defaultBaseURL();
  // The engine's current user and the web session key of the source the
  // shell hands at start (registerIpoScreens); without one the key is empty.
  static Session engineSession();
  using WebSessionKeySource = std::function<std::optional<std::string>()>;
  static void setWebSessionKeySource(WebSessionKeySource source);

  explicit JWIPONetworkClient(std::string baseURL, SessionSource session = engineSession);
  ~JWIPONetworkClient();
  JWIPONetworkClient(const JWIPONetworkClient&) = delete;
  JWIPONetworkClient& operator=(const JWIPONetworkClient&) = delete;

  const std::string& baseURL() const { return baseURL_; }
  void setHttpOptions(const platform::HttpClient::Options& options) { options_ = options; }

  // GET "buy-new-stock?"; `params` go after the user pairs.
  void getIPOStockList(const Pairs& params, Block block);
  // POST "buy-new-stock?" with stock_code, stock_name, stock_num (the
  // stock's localSubscribeQuant) and stock_price.
  void subscribeIPOStock(const JWIPOStock& stock, Block block);
  // POST "modify-new-stock?" with tid and stock_num.
  void editSubscribeWithTradeID(const std::string& tradeID, const std::string& newQuant, Block block);
  // GET "cancel-new-stock?" with tid.
  void cancelSubscribeWithTradeID(const std::string& tradeID, Block block);
  // GET "buy-new-stock-list?" with page; page 0 asks for page 1.
  void requestSubscribedListWithPage(uint32_t page, Block block);
  // GET "del-new-stock?" with tid.
  void deleteSubscribeHistoryWithTradeID(const std::string& tradeID, Block block);

  // The JSON object of a reply's body, bounded in size and depth; nullopt
  // (with why) for anything else.
  static std::optional<jwipojson::Json> replyOfBody(std::string_view body, std::string* why = nullptr);

  // Drops every completion still to come.
  void cancelAll();
  std::size_t requestsUnderWay() const { return calls_.size(); }

  // ---- the relative paths the requests use (tested on their own)
  // "key=" + the encoded value + "&".
  static std::string pair(std::string_view key, std::string_view value);
  // `path` followed by the user pairs, read from the session now.
  std::string appendUserSessionParams(std::string path) const;
  std::string listPath(const Pairs& params) const;
  std::string subscribePath(const JWIPOStock& stock) const;
  std::string editPath(const std::string& tradeID, const std::string& newQuant) const;
  std::string cancelPath(const std::string& tradeID) const;
  std::string recordsPath(uint32_t page) const;
  std::string deletePath(const std::string& tradeID) const;

 private:
  void send(platform::HttpClient::Method method, const std::string& relativePath, Block block);

  std::string baseURL_;
  SessionSource session_;
  platform::HttpClient::Options options_;
  uint64_t nextCall_ = 1;
  std::map<uint64_t, std::shared_ptr<platform::HttpClient::Call>> calls_;
};
