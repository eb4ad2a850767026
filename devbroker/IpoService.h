#pragma once

// The broker's IPO subscription API over HTTP, under "/mobile/":
//
//   GET  buy-new-stock       the issues open for subscription, with the
//                            caller's own subscription state for each
//   POST buy-new-stock       subscribe (stock_code, stock_name, stock_num, stock_price)
//   POST modify-new-stock    change the quantity (tid, stock_num)
//   GET  cancel-new-stock    withdraw (tid)
//   GET  buy-new-stock-list  the caller's records, newest first (page)
//   GET  del-new-stock       delete a withdrawn record (tid)
//
// Every call names the user (user_id, not 0) and a web session key; all
// parameters travel in the query. Replies are JSON objects whose "result" is
// 0 on success, else one of the codes below. Each issue's "prospectus" is a
// page this server serves ("/ipo/prospectus/<code>.html").
//
// The default issues: one in Hong Kong dollars, one without "currency", one
// with a list of large quantities (up to 10,000,000 shares) and one whose
// name holds "&". A user seen for the first time gets a small history: a
// subscription under way, an allotted one and a withdrawn one.
//
// A subscription moves on with the clock as its issue's days pass: 已提交
// until the subscription closes (its amount frozen in the subscriber's Hong
// Kong account, IpoFunds), 已扣款 from the close (the amount paid), 待公布中签
// from the day before the results, then 已中签 (one lot allotted to two
// subscriptions in three, the rest of the amount refunded) or 未中签 (all of
// it refunded), and on the listing day the allotted shares are delivered. A
// subscription beyond the account's free cash is refused. With a state store
// each user's records are written there as they change and read back.
//
// Tests can make the next calls of an operation fail (a result code, status
// 503, a body that is not JSON, a list whose "stock_all" is an array, any
// body of their choosing), hold replies back until released, and set a
// user's subscription state.
//
// Threads: handlers run on the HTTP server's threads, several at a time;
// every public method is safe from any thread.

#include "devbroker/BrokerStateStore.h"
#include "devbroker/DevBrokerServer.h"
#include "devbroker/HttpServer.h"
#include "devbroker/IpoFunds.h"
#include "devbroker/PeriodicWorker.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace devbroker {

class IpoService {
 public:
  static constexpr const char* kListPath = "/mobile/buy-new-stock";
  static constexpr const char* kModifyPath = "/mobile/modify-new-stock";
  static constexpr const char* kCancelPath = "/mobile/cancel-new-stock";
  static constexpr const char* kRecordsPath = "/mobile/buy-new-stock-list";
  static constexpr const char* kDeletePath = "/mobile/del-new-stock";
  static constexpr const char* kProspectusPrefix = "/ipo/prospectus/";

  // Results other than 0.
  static constexpr int kNotLoggedIn = 1001;
  static constexpr int kUnknownIssue = 2001;
  static constexpr int kWrongName = 2002;
  static constexpr int kQuantityNotOffered = 2003;
  static constexpr int kWrongPrice = 2004;
  static constexpr int kAlreadySubscribed = 2005;
  static constexpr int kUnknownTrade = 2006;
  static constexpr int kNotWithdrawable = 2007;
  static constexpr int kNotDeletable = 2008;
  static constexpr int kBadPage = 2009;
  static constexpr int kInsufficientFunds = 2010;

  static constexpr size_t kPageSize = 20;
  static constexpr size_t kMostUsers = 10000;
  static constexpr size_t kMostRecordsPerUser = 1000;
  static constexpr int kWithdrawn = 2000;
  // The states a subscription passes through.
  static constexpr int kSubmitted = 0;
  static constexpr int kPaid = 20;
  static constexpr int kAwaitingResults = 30;
  static constexpr int kNotAllotted = 40;
  static constexpr int kAllotted = 1000;

  enum class Operation { kList, kSubscribe, kModify, kCancel, kRecords, kDelete };
  enum class Fault {
    kResultCode,         // {"result": code}
    kServerError,        // status 503, no body
    kNotJson,            // status 200 with a body that is not JSON
    kStockAllNotObject,  // result 0 with "stock_all" an array (list only; others: kResultCode)
    kBody,               // status 200 with the body given (see answerNextWith)
  };

  struct Issue {
    std::string code;
    std::string name;
    std::optional<std::string> currency;  // none: the key is left out
    uint64_t lotSize = 0;
    uint64_t price = 0;  // thousandths
    std::string priceMin;
    std::string priceMax;
    std::string pe;
    std::string hangye;
    uint8_t sort = 0;
    int64_t startTime = 0;  // Unix seconds
    int64_t endTime = 0;
    int64_t publishTime = 0;  // allotment results
    int64_t boardTime = 0;    // listing
    // Quantity of shares to the amount payable, in thousandths, ascending.
    std::vector<std::pair<uint64_t, uint64_t>> priceList;
  };

  // Registers the routes on the broker's HTTP server (or on `http`); the
  // service must outlive the server's run.
  explicit IpoService(DevBrokerServer& server);
  explicit IpoService(HttpServer& http);
  ~IpoService();
  IpoService(const IpoService&) = delete;
  IpoService& operator=(const IpoService&) = delete;

  // The issues around `now` (Unix seconds).
  static std::vector<Issue> defaultIssues(int64_t now);
  // The amount payable for `quantity` shares at `price`: the shares' worth
  // plus 1.0077 % of charges, in thousandths, rounded.
  static uint64_t amountPayable(uint64_t quantity, uint64_t price);

  void setIssues(std::vector<Issue> issues);
  std::vector<Issue> issues() const;
  // Whether users seen for the first time get the small history (default yes).
  void setSeedHistory(bool seed);
  // The clock of the records' times (default: the system clock).
  void setClock(std::function<int64_t()> now);
  // Where subscriptions freeze, pay and receive (not owned; it outlives
  // this). Without one, subscriptions move no money.
  void setFunds(IpoFunds* funds);
  // Reads the records the store holds and writes each change there from now
  // on. The store must outlive this service.
  void useStateStore(BrokerStateStore* store);
  // Gives a user its history now, as its first call would, and settles its
  // money (the broker does it for the book's users at start).
  void openUser(uint64_t userID);
  // Moves every subscription on to where the clock stands and settles its
  // money; start() does it every `interval` until stop().
  void advance();
  void start(std::chrono::milliseconds interval);
  void stop();

  // The next `count` calls of `operation` fail with `fault`.
  void failNext(Operation operation, size_t count, Fault fault = Fault::kResultCode, int code = 5);
  // The next `count` calls of `operation` are answered, status 200, with
  // `body` as it stands: a bad one (nested 60,000 deep, a state of null, a
  // lot size of 2^64 - 1, a text of 400,000 characters, a "file://" link).
  void answerNextWith(Operation operation, std::string body, size_t count = 1);
  // The next `count` calls of `operation` are answered (as they stand when
  // they arrive) only once releaseHeld() is called, or after 10 s.
  void holdNext(Operation operation, size_t count);
  void releaseHeld();
  // Waits (real time) until `count` replies are held back.
  bool waitForHeld(size_t count, std::chrono::milliseconds timeout) const;
  // Replies held back now (released ones no longer count).
  size_t heldCount() const;

  // The user's subscription to an issue: its trade ID, or none. `state` is
  // the record's progress (0 to 19 may still be changed, 2000 withdrawn); a
  // state other than 0 stays as set, 0 moves on with the clock.
  std::optional<std::string> subscribe(uint64_t userID, const std::string& code, uint64_t quantity, int state = 0);
  // Pins a record's state: it no longer moves with the clock.
  void setRecordState(uint64_t userID, const std::string& tradeID, int state);
  // Records of a user, newest first.
  size_t recordCount(uint64_t userID) const;
  size_t callCount(Operation operation) const;

  // The prospectus page's URL of an issue (once the server listens).
  std::string prospectusURL(const std::string& code) const;

  // The reply to one call (what the routes serve).
  HttpReply answer(Operation operation, const HttpRequest& request);
  HttpReply prospectus(const HttpRequest& request);

 private:
  struct Record {
    std::string tid;
    std::string code;
    std::string name;
    uint64_t quantity = 0;
    uint64_t amount = 0;
    int state = 0;
    int userOrderState = 0;
    int64_t created = 0;
    std::optional<int64_t> modified;
    int64_t endTime = 0;
    int64_t noticeTime = 0;
    int64_t publishTime = 0;
    int64_t boardTime = 0;
    bool pinned = false;    // set by a test: the state stays
    uint64_t allotted = 0;  // shares allotted (known once published)
    uint64_t allottedCost = 0;
    uint32_t price = 0;  // the offer price, thousandths
  };
  struct User {
    std::vector<Record> records;  // oldest first
  };
  struct Scripted {
    size_t count = 0;
    Fault fault = Fault::kResultCode;
    int code = 0;
    std::string body;
  };

  HttpReply answerLocked(Operation operation, const HttpRequest& request, uint64_t userID);
  // Moves the user's records on to `now`; true when any changed.
  bool refreshLocked(User& user, int64_t now);
  void settleLocked(uint64_t userID, const User& user, int64_t now);
  void saveLocked(uint64_t userID);
  Record makeRecordLocked(const Issue& issue, uint64_t quantity, uint64_t amount, int64_t created);
  User& userLocked(uint64_t userID);
  const Issue* issueLocked(const std::string& code) const;
  // The user's subscription to this offering of the issue, not withdrawn.
  Record* activeRecordLocked(User& user, const Issue& issue);
  Record* recordLocked(User& user, const std::string& tid);
  std::string newTradeIDLocked();
  std::string prospectusURLLocked(const std::string& code) const;
  void registerProspectusLocked(const std::string& code);
  static std::string stateText(int state, int userOrderState);
  static int stateAt(const Record& record, int64_t now);

  HttpServer& http_;
  mutable std::mutex mutex_;
  mutable std::condition_variable heldChanged_;
  std::vector<Issue> issues_;
  std::map<uint64_t, User> users_;
  std::map<Operation, Scripted> faults_;
  std::map<Operation, size_t> holds_;
  std::map<Operation, size_t> calls_;
  size_t held_ = 0;
  uint64_t releaseGeneration_ = 0;
  uint64_t nextTrade_ = 1001;
  bool seedHistory_ = true;
  bool stopping_ = false;
  std::function<int64_t()> now_;
  IpoFunds* funds_ = nullptr;
  BrokerStateStore* store_ = nullptr;
  PeriodicWorker worker_;
};

}  // namespace devbroker
