/*
 * Keeps one process-wide store of subscribable stocks, a tips flag and the user's IPO data.
 * Setters wrap each write in will/did change calls, so observers can follow it by key. Setting the
 * stock list also recomputes the flag, and a logout notification resets the list and the user
 * data.
 */
#include "ui/ipo/JWIPOData.h"

#include <algorithm>
#include <set>

#include "engine/core/JQNetConnectionManager.h"
#include "platform/NotificationCenter.h"

const std::shared_ptr<JWIPOData>& JWIPOData::sharedInstance() {
  static const std::shared_ptr<JWIPOData> store = std::make_shared<JWIPOData>();
  return store;
}

JWIPOData::JWIPOData() {
  // Filled before the logout observer is added; with the null check in setUserData, the user data
  // is never null.
  userData_.set(std::make_shared<JWUserIposData>());
  logoutToken_ = platform::NotificationCenter::defaultCenter().addObserver(
      kJQNotifyServiceLogoutResponsed, nullptr, [this](const platform::Notification&) { logoutResponsed(); });
}

void JWIPOData::logoutResponsed() {
  setEnableSubscribeStocks(std::nullopt);
  setUserData(std::make_shared<JWUserIposData>());
}

// Order is ignored: codes {A, B} to {B, A} is no news, {A, C} is. Any change of size counts, even
// a shorter list.
bool JWIPOData::listBringsNews(const Stocks& current, const Stocks& next) {
  if (current.size() != next.size()) return true;
  std::set<std::string> codes;
  for (const auto& s : current) codes.insert(s ? s->code() : std::string());
  return std::any_of(next.begin(), next.end(),
                     [&codes](const auto& s) { return !codes.count(s ? s->code() : std::string()); });
}

void JWIPOData::setEnableSubscribeStocks(std::optional<Stocks> stocks) {
  Stocks next = stocks ? std::move(*stocks) : Stocks{};
  // Compare before the move below, which replaces the old list and empties next.
  const bool news = listBringsNews(enableSubscribeStocks_, next);
  willChangeValueForKey(kEnableSubscribeStocksKey);
  enableSubscribeStocks_ = std::move(next);
  didChangeValueForKey(kEnableSubscribeStocksKey);
  willChangeValueForKey(kShouldShowTipsKey);
  // Overwritten on every set, so a list without news turns off a flag still on. Set after the
  // list, so its observers already see the new stocks.
  shouldShowTips_ = news;
  didChangeValueForKey(kShouldShowTipsKey);
}

void JWIPOData::setShouldShowTips(bool show) {
  willChangeValueForKey(kShouldShowTipsKey);
  shouldShowTips_ = show;
  didChangeValueForKey(kShouldShowTipsKey);
}

void JWIPOData::setUserData(std::shared_ptr<JWUserIposData> userData) {
  if (!userData) userData = std::make_shared<JWUserIposData>();
  willChangeValueForKey(kUserDataKey);
  userData_.set(std::move(userData));
  didChangeValueForKey(kUserDataKey);
}

// Returns the first match, skipping null entries, or null when no code matches.
std::shared_ptr<JWIPOStock> JWIPOData::retrieveIPOStockWithCode(const std::string& code) const {
  for (const auto& s : enableSubscribeStocks_) {
    if (s && s->code() == code) return s;
  }
  return nullptr;
}

bool JWIPOData::keyHoldsObservable(std::string_view key) const { return key == kUserDataKey; }

std::shared_ptr<platform::Observable> JWIPOData::observableForKey(std::string_view key) const {
  if (key == kUserDataKey) return userData_.get();
  return nullptr;
}

std::optional<platform::Value> JWIPOData::valueForKey(std::string_view key) const {
  if (key == kEnableSubscribeStocksKey) return platform::toValue(enableSubscribeStocks_);
  if (key == kShouldShowTipsKey) return platform::Value(shouldShowTips_);
  if (key == kUserDataKey) return platform::Value(userData_.get());
  return std::nullopt;
}
