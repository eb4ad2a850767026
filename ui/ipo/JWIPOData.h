#pragma once

// The IPO store, one for the process: the issues open for subscription from
// the last list reply, the new-issue flag behind the side menu's badge, and
// the user's subscription records. Nothing is persisted.
//
// Observable key paths: "enableSubscribeStocks", "shouldShowTips" and
// "userData.subscribeOrders" (through the records object it holds).
//
// A logout empties the list (by the same rule as a new list, so a list that
// held issues raises the flag) and starts fresh, empty records, so one
// user's records never show to the next. Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/LockedValue.h"
#include "platform/Observable.h"
#include "platform/ObserverToken.h"
#include "ui/ipo/JWIPOStock.h"
#include "ui/ipo/JWUserIposData.h"

class JWIPOData : public platform::Observable {
 public:
  static constexpr const char* kEnableSubscribeStocksKey = "enableSubscribeStocks";
  static constexpr const char* kShouldShowTipsKey = "shouldShowTips";
  // Holds the JWUserIposData: paths go on into its keys.
  static constexpr const char* kUserDataKey = "userData";

  using Stocks = std::vector<std::shared_ptr<JWIPOStock>>;

  // Made on first use and kept for the life of the process.
  static const std::shared_ptr<JWIPOData>& sharedInstance();

  const Stocks& enableSubscribeStocks() const { return enableSubscribeStocks_; }
  // Replaces the list (none empties it) and sets the new-issue flag: true
  // when the count changed or the new list has a code the old one lacks.
  // Observers of the list are told first, then those of the flag.
  void setEnableSubscribeStocks(std::optional<Stocks> stocks);
  bool shouldShowTips() const { return shouldShowTips_; }
  void setShouldShowTips(bool show);
  std::shared_ptr<JWUserIposData> userData() const { return userData_.get(); }
  void setUserData(std::shared_ptr<JWUserIposData> userData);

  // The first listed issue with exactly this code, or none.
  std::shared_ptr<JWIPOStock> retrieveIPOStockWithCode(const std::string& code) const;

  // Whether a list brings news compared with the one it replaces.
  static bool listBringsNews(const Stocks& current, const Stocks& next);

  bool keyHoldsObservable(std::string_view key) const override;
  std::shared_ptr<platform::Observable> observableForKey(std::string_view key) const override;
  std::optional<platform::Value> valueForKey(std::string_view key) const override;

  JWIPOData();

 private:
  void logoutResponsed();

  Stocks enableSubscribeStocks_;
  bool shouldShowTips_ = false;
  platform::LockedValue<std::shared_ptr<JWUserIposData>> userData_;
  platform::ObserverToken logoutToken_;
};
