/*
 * Keeps the identity, secrets, accounts, quote state and watch list of one login and tells
 * observers by key when they change. Setting the login name restores the user ID remembered for
 * it, and a new ID in turn loads that user's stored watch list on the main queue. IDs and counters
 * are swapped atomically, the name and the password digest sit behind mutex_, and the watch list
 * is used without a lock.
 */
#include "engine/core/JQUserData.h"

#include "engine/core/JQAppStore.h"
#include "engine/core/JQStock.h"
#include "engine/core/JQSubAccount.h"
#include "platform/Log.h"
#include "platform/MainQueue.h"
#include "platform/UserDefaults.h"

#include <fmt/format.h>
#include <openssl/crypto.h>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace {

std::unordered_set<uint64_t> idsOf(const JQUserData::Stocks& stocks) {
  std::unordered_set<uint64_t> ids;
  for (const auto& s : stocks) {
    if (s) ids.insert(s->ID());
  }
  return ids;
}

}  // namespace

// The accounts are shared and may outlive the user, while their owner is a raw pointer; the
// destructor therefore resets it. A null store is accepted: nothing is loaded, and saving returns
// false.
JQUserData::JQUserData(JQAppStore* store)
    : store_(store),
      hkAccount_(std::make_shared<JQHSubAccount>()),
      hkSimulationAccount_(std::make_shared<JQHSubAccount>()),
      usAccount_(std::make_shared<JQSubAccount>()) {
  hkAccount_->setAccountMarketType(JQAccountMarketTypeHK);
  hkAccount_->setSimulation(false);
  hkAccount_->setCurrency("港币");
  hkSimulationAccount_->setAccountMarketType(JQAccountMarketTypeHK);
  hkSimulationAccount_->setSimulation(true);
  hkSimulationAccount_->setCurrency("港币");
  usAccount_->setAccountMarketType(JQAccountMarketTypeUS);
  usAccount_->setSimulation(false);
  usAccount_->setCurrency("美元");
  for (JQSubAccount* account :
       std::initializer_list<JQSubAccount*>{hkAccount_.get(), hkSimulationAccount_.get(), usAccount_.get()})
    account->setOwner(this);
}

JQUserData::~JQUserData() {
  for (JQSubAccount* account :
       std::initializer_list<JQSubAccount*>{hkAccount_.get(), hkSimulationAccount_.get(), usAccount_.get()})
    account->setOwner(nullptr);
  if (orderPassword_) OPENSSL_cleanse(orderPassword_->data(), orderPassword_->size());
  // Ends the observations that keep the watched stocks subscribed.
  for (const auto& stock : watchStocks_) {
    if (stock) stopObserving(stock);
  }
}

std::string JQUserData::rememberedUserIDKey(const std::string& login) { return "JWUserID_%@" + login; }

// Both calls come after the value has changed, so an observer told of the coming change already
// reads the new value. The posted block keeps only the key pointer, so the key must be a literal
// or constant that outlives the call.
void JQUserData::announce(const char* key) {
  auto main = platform::mainQueue();
  if (main->isCurrent()) {
    willChangeValueForKey(key);
    didChangeValueForKey(key);
    return;
  }
  main->async([weak = weak_from_this(), key] {
    if (auto self = weak.lock()) {
      self->willChangeValueForKey(key);
      self->didChangeValueForKey(key);
    }
  });
}

// --- IDs and secrets ---

std::string JQUserData::login() const {
  std::lock_guard lock(mutex_);
  return login_;
}

void JQUserData::setLogin(std::string login) {
  {
    std::lock_guard lock(mutex_);
    if (login_ == login) return;
    login_ = login;
  }
  // Announced after the lock is released, since on the main queue observers run inside this call
  // and may read login(), which takes mutex_ too.
  announce("login");
  const int64_t remembered = platform::UserDefaults::standardUserDefaults().integerForKey(rememberedUserIDKey(login));
  setUserID(static_cast<uint64_t>(remembered));
}

void JQUserData::setUserID(uint64_t userID) {
  // exchange returns the previous ID, so an unchanged one stops here without a reload. Zero is
  // announced below but neither remembered nor used to load a list.
  if (userID_.exchange(userID) == userID) return;
  announce(kUserIDKey);
  if (userID == 0) return;
  // All 64 bits: a truncated ID would load another user's data.
  auto& defaults = platform::UserDefaults::standardUserDefaults();
  // The key contains the login name, so the name must be set before the ID. The signed cast loses
  // nothing: an ID with all 64 bits set is stored as -1 and cast back unchanged in setLogin().
  defaults.setInteger(static_cast<int64_t>(userID), rememberedUserIDKey(login()));
  defaults.synchronize();
  auto main = platform::mainQueue();
  if (main->isCurrent()) {
    loadWatchStocks(userID);
  } else {
    main->async([weak = weak_from_this(), userID] {
      if (auto self = weak.lock()) self->loadWatchStocks(userID);
    });
  }
}

// If ID 7 queues a load and ID 9 is set before it runs, the load for 7 finds 9 and leaves the list
// alone.
void JQUserData::loadWatchStocks(uint64_t userID) {
  // A later ID has taken over while this load waited.
  if (userID_.load() != userID || !store_) return;
  setWatchStocks(store_->watchStocksForUserID(userID));
}

void JQUserData::setSessionID(uint64_t sessionID) {
  if (sessionID_.exchange(sessionID) != sessionID) announce("sessionID");
}

void JQUserData::setHasTradePassword(bool v) {
  if (hasTradePassword_.exchange(v) != v) announce("hasTradePassword");
}

std::optional<JQUserData::PasswordDigest> JQUserData::orderPassword() const {
  std::lock_guard lock(mutex_);
  return orderPassword_;
}

void JQUserData::setOrderPassword(std::optional<PasswordDigest> password) {
  {
    std::lock_guard lock(mutex_);
    if (orderPassword_ == password) return;
    // Wiped before the assignment, because storing nullopt need not erase the old bytes.
    if (orderPassword_) OPENSSL_cleanse(orderPassword_->data(), orderPassword_->size());
    orderPassword_ = password;
  }
  if (password) OPENSSL_cleanse(password->data(), password->size());
  announce("orderPassword");
}

void JQUserData::setIdentifier(std::optional<std::string> v) {
  if (!v) return;
  setValue(identifier_, std::move(v), "identifier");
}

void JQUserData::setRefreshPriceLastClickTime(uint32_t v) {
  if (refreshPriceLastClickTime_.exchange(v) != v) announce("refreshPriceLastClickTime");
}

void JQUserData::setRefreshPriceTotalClickCount(uint16_t v) {
  if (refreshPriceTotalClickCount_.exchange(v) != v) announce("refreshPriceTotalClickCount");
}

void JQUserData::setRefreshPriceLeftClickCount(int32_t v) {
  if (refreshPriceLeftClickCount_.exchange(v) != v) announce("refreshPriceLeftClickCount");
}

// --- quote display ---

int JQUserData::userQuoteDisplayState() const {
  // The server state decides first, so a trial shows as 3 only while the server is not delayed.
  // With a delayed server, 1 marks a user whose own state is not delayed.
  if (!isQuoteServerDelay()) return quoteState_ == kQuoteStateTrial ? 3 : 2;
  return isQuoteStateDelay() ? 0 : 1;
}

std::string JQUserData::logUserQuoteState() const {
  static const char* const kServer[] = {"未知行情", "实时行情", "延时行情"};
  const JQQuoteServerState serverState = quoteServerState();
  // Checked before indexing, as an enum variable can hold a value outside the table. The order of
  // kServer has to follow the enum.
  const bool known = serverState >= JQQuoteServerStateUnknown && serverState <= JQQuoteServerStateDelayed;
  const char* server = known ? kServer[serverState] : "未知行情";
  return fmt::format("【服务器】{} 【用户】{} 【显示】{}", server, quoteState_, userQuoteDisplayState());
}

// --- watch list ---

void JQUserData::stopObserving(const std::shared_ptr<JQStock>& stock) {
  if (!stock->removeObserver(this, JQStock::kPriceKey)) {
    LOG_ERROR("stock {} exception {}", stock->description(), "not observed at price");
  }
}

// Compares the lists by stock ID. Going from {1, 2} to {2, 3} starts observing 3, stops observing
// 1 and leaves 2 untouched, so a stock that stays listed has no gap in its subscription.
void JQUserData::setWatchStocks(Stocks stocks) {
  const auto oldIDs = idsOf(watchStocks_);
  const auto newIDs = idsOf(stocks);
  for (const auto& stock : stocks) {
    if (stock && oldIDs.count(stock->ID()) == 0) {
      // Observing the price is what keeps a listed stock subscribed.
      stock->addObserver(this, JQStock::kPriceKey,
                         platform::ObservingOptions::New | platform::ObservingOptions::Initial,
                         [](const platform::ObservedChange&) {});
    }
  }
  for (const auto& stock : watchStocks_) {
    if (stock && newIDs.count(stock->ID()) == 0) stopObserving(stock);
  }
  // A null entry keeps its place: in {A, null, B} the indexes are 0 and 2.
  for (size_t i = 0; i < stocks.size(); ++i) {
    if (stocks[i]) stocks[i]->setWatchIndex(static_cast<int>(i));
  }
  // Unlike announce(), this brackets the real assignment and runs on the calling thread.
  willChangeValueForKey(kWatchStocksKey);
  watchStocks_ = std::move(stocks);
  didChangeValueForKey(kWatchStocksKey);
}

bool JQUserData::saveWatchStocks() {
  std::vector<uint64_t> ids;
  ids.reserve(watchStocks_.size());
  for (const auto& stock : watchStocks_)
    if (stock) ids.push_back(stock->ID());
  return saveWatchStocks(ids);
}

// Rows follow the order of listIDs and carry the last known prices; an ID that is not on the watch
// list is still saved, with both prices 0. The raw pointers in the map hold only while
// watchStocks_ stays unchanged.
bool JQUserData::saveWatchStocks(const std::vector<uint64_t>& listIDs, std::optional<bool> unsent) {
  std::unordered_map<uint64_t, const JQStock*> listed;
  for (const auto& stock : watchStocks_)
    if (stock) listed.emplace(stock->ID(), stock.get());
  std::vector<JQAppStore::WatchlistRow> rows;
  rows.reserve(listIDs.size());
  for (uint64_t ID : listIDs) {
    const auto it = listed.find(ID);
    if (it == listed.end()) {
      rows.push_back({ID, 0, 0});
    } else {
      rows.push_back({ID, it->second->price(), it->second->lastClosePrice()});
    }
  }
  return store_ && store_->saveWatchList(userID_.load(), rows, unsent);
}

// --- observation ---

bool JQUserData::keyHoldsObservable(std::string_view key) const {
  // These three keys must match those in observableForKey(), which returns the object behind each.
  return key == kHKAccountKey || key == kUSAccountKey || key == kHKSimulationAccountKey;
}

std::shared_ptr<platform::Observable> JQUserData::observableForKey(std::string_view key) const {
  // Fixed at construction, so any thread may read them.
  if (key == kHKAccountKey) return hkAccount_;
  if (key == kUSAccountKey) return usAccount_;
  if (key == kHKSimulationAccountKey) return hkSimulationAccount_;
  return nullptr;
}

// An unlisted key gives nullopt. That includes "login" and "orderPassword", which are announced
// here but have to be read through their own getters.
std::optional<platform::Value> JQUserData::valueForKey(std::string_view key) const {
  using platform::toValue;
  if (key == kUserIDKey) return toValue(userID());
  if (key == "sessionID") return toValue(sessionID());
  if (key == "hasTradePassword") return toValue(hasTradePassword());
  if (key == "identifier") return toValue(identifier_);
  if (key == "name") return toValue(name_);
  if (key == kNickNameKey) return toValue(nickName_);
  if (key == "vipLevel") return toValue(vipLevel_);
  if (key == kQuoteStateKey) return toValue(quoteState_);
  if (key == kQuoteServerStateKey) return toValue(quoteServerState_);
  if (key == kWatchStocksKey) return toValue(watchStocks_);
  if (key == kHKHistoryStocksKey) return toValue(hkHistoryStocks_);
  if (key == kUSHistoryStocksKey) return toValue(usHistoryStocks_);
  if (key == kHKAccountKey) return toValue(hkAccount_);
  if (key == kUSAccountKey) return toValue(usAccount_);
  if (key == kHKSimulationAccountKey) return toValue(hkSimulationAccount_);
  return std::nullopt;
}
