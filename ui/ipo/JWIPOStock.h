#pragma once

// One new share issue open for subscription, together with the user's own
// subscription to it, as the list reply describes it. The manager and the
// subscription screen change single properties between two list replies.
// Main thread only.

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "ui/ipo/JWIPOJson.h"

#include "platform/Object.h"

class JWIPOStock : public platform::Object {
 public:
  using Date = std::chrono::system_clock::time_point;

  JWIPOStock();
  // Filled from one issue object of the list reply; a value that is not an
  // object leaves every property at its default.
  static std::shared_ptr<JWIPOStock> stockWithJSON(const jwipojson::Json& issue);

  // The subscription state rules.
  bool subscribable() const { return stockState_ == -1; }
  bool editable() const { return stockState_ >= 0 && stockState_ <= 10; }
  bool cancelable() const { return stockState_ >= 0 && stockState_ <= 10; }
  // The user's subscription is gone.
  void cancelOrder();

  const std::string& code() const { return code_; }
  void setCode(std::string v) { code_ = std::move(v); }
  const std::string& name() const { return name_; }
  void setName(std::string v) { name_ = std::move(v); }
  const std::string& companyInfoURLString() const { return companyInfoURLString_; }
  void setCompanyInfoURLString(std::string v) { companyInfoURLString_ = std::move(v); }
  const std::string& hangye() const { return hangye_; }
  void setHangye(std::string v) { hangye_ = std::move(v); }
  uint64_t lotSize() const { return lotSize_; }
  void setLotSize(uint64_t v) { lotSize_ = v; }
  // As the server sends it; sent back unchanged with a subscription.
  uint64_t price() const { return price_; }
  void setPrice(uint64_t v) { price_ = v; }
  uint64_t addmission() const { return addmission_; }
  void setAddmission(uint64_t v) { addmission_ = v; }
  const std::string& addmissionString() const { return addmissionString_; }
  void setAddmissionString(std::string v) { addmissionString_ = std::move(v); }
  uint64_t boardTimestamp() const { return boardTimestamp_; }
  void setBoardTimestamp(uint64_t v) { boardTimestamp_ = v; }
  const std::string& boardTimeString() const { return boardTimeString_; }
  void setBoardTimeString(std::string v) { boardTimeString_ = std::move(v); }
  uint64_t endTimestamp() const { return endTimestamp_; }
  void setEndTimestamp(uint64_t v) { endTimestamp_ = v; }
  const std::string& endTimeString() const { return endTimeString_; }
  void setEndTimeString(std::string v) { endTimeString_ = std::move(v); }
  const std::string& endDateZHString() const { return endDateZHString_; }
  void setEndDateZHString(std::string v) { endDateZHString_ = std::move(v); }
  uint64_t created() const { return created_; }
  void setCreated(uint64_t v) { created_ = v; }
  // "港币" when the issue names none.
  std::string currency() const;
  const std::optional<std::string>& storedCurrency() const { return currency_; }
  void setCurrency(std::optional<std::string> v) { currency_ = std::move(v); }
  bool display() const { return display_; }
  void setDisplay(bool v) { display_ = v; }
  const std::string& priceEarningString() const { return priceEarningString_; }
  void setPriceEarningString(std::string v) { priceEarningString_ = std::move(v); }
  // Quantity of shares (decimal text) to the amount payable in thousandths.
  const std::map<std::string, uint64_t>& priceListDic() const { return priceListDic_; }
  void setPriceListDic(std::map<std::string, uint64_t> v) { priceListDic_ = std::move(v); }
  const std::string& priceMaxString() const { return priceMaxString_; }
  void setPriceMaxString(std::string v) { priceMaxString_ = std::move(v); }
  const std::string& priceMinString() const { return priceMinString_; }
  void setPriceMinString(std::string v) { priceMinString_ = std::move(v); }
  const std::string& prospectusString() const { return prospectusString_; }
  void setProspectusString(std::string v) { prospectusString_ = std::move(v); }
  uint64_t publishTimestamp() const { return publishTimestamp_; }
  void setPublishTimestamp(uint64_t v);
  Date publishDate() const { return publishDate_; }
  const std::string& publishTimeString() const { return publishTimeString_; }
  uint8_t sort() const { return sort_; }
  void setSort(uint8_t v) { sort_ = v; }
  uint64_t startTimestamp() const { return startTimestamp_; }
  void setStartTimestamp(uint64_t v);
  Date startDate() const { return startDate_; }
  const std::string& startTimeString() const { return startTimeString_; }
  int32_t stockState() const { return stockState_; }
  void setStockState(int32_t v) { stockState_ = v; }
  const std::string& tidStr() const { return tidStr_; }
  void setTidStr(std::string v) { tidStr_ = std::move(v); }
  // The quantity the user has subscribed; empty without a subscription.
  const std::string& orderQuant() const { return orderQuant_; }
  void setOrderQuant(std::string v) { orderQuant_ = std::move(v); }
  const std::string& orderAmount() const { return orderAmount_; }
  void setOrderAmount(std::string v) { orderAmount_ = std::move(v); }
  // The quantity chosen on the subscription screen; "0" at first.
  const std::string& localSubscribeQuant() const { return localSubscribeQuant_; }
  void setLocalSubscribeQuant(std::string v) { localSubscribeQuant_ = std::move(v); }

  // "yyyy/MM/dd" of a point in time in the device's time zone.
  static std::string dayText(Date date);

 private:
  std::string code_;
  std::string name_;
  std::string companyInfoURLString_;
  std::string hangye_;
  uint64_t lotSize_ = 0;
  uint64_t price_ = 0;
  uint64_t addmission_ = 0;
  std::string addmissionString_;
  uint64_t boardTimestamp_ = 0;
  std::string boardTimeString_;
  uint64_t endTimestamp_ = 0;
  std::string endTimeString_;
  std::string endDateZHString_;
  uint64_t created_ = 0;
  std::optional<std::string> currency_;
  bool display_ = false;
  std::string priceEarningString_;
  std::map<std::string, uint64_t> priceListDic_;
  std::string priceMaxString_;
  std::string priceMinString_;
  std::string prospectusString_;
  uint64_t publishTimestamp_ = 0;
  Date publishDate_{};
  std::string publishTimeString_;
  uint8_t sort_ = 0;
  uint64_t startTimestamp_ = 0;
  Date startDate_{};
  std::string startTimeString_;
  int32_t stockState_ = 0;
  std::string tidStr_;
  std::string orderQuant_;
  std::string orderAmount_;
  std::string localSubscribeQuant_ = "0";
};
