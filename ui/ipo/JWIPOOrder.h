/*
 * Keeps the values of one subscription record and the few that are derived from them. The amount,
 * the count and the created and modified times have a text or date with a getter but no setter, so
 * it can change only together with its number. The other texts are stored as given and nothing
 * ties them to the numbers beside them. The setters notify nobody, so a view that shows an order
 * must be given it again, or read it again, after a change.
 */
#pragma once

// One of the user's subscription records, as the records reply describes
// it, with its progress step and the actions it allows. Main thread only.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "ui/ipo/JWIPOJson.h"

#include "platform/Object.h"

class JWIPOOrder : public platform::Object {
 public:
  using Date = std::chrono::system_clock::time_point;

  // A withdrawn subscription, in `userOrderState` and `state`.
  static constexpr int32_t kWithdrawnState = 2000;

  JWIPOOrder() = default;
  // Filled from one record object; a value that is not an object leaves
  // every property at its default.
  static std::shared_ptr<JWIPOOrder> orderWithJSON(const jwipojson::Json& record);

  // The progress step from `state`: 6 withdrawn, 5 done, 1 to 4 the steps
  // reached, 0 for a negative state.
  int orderState() const;
  // Excludes removeable(): a withdrawn mark in either state field makes this false and that one
  // true. From state 20 on both are false unless the record is withdrawn.
  bool cancelable() const;
  bool removeable() const;
  // The subscription was withdrawn.
  void cancelOrder();

  const std::string& author() const { return author_; }
  void setAuthor(std::string v) { author_ = std::move(v); }
  const std::string& boardDateStr() const { return boardDateStr_; }
  void setBoardDateStr(std::string v) { boardDateStr_ = std::move(v); }
  // In thousandths of the currency unit.
  uint64_t buyAmount() const { return buyAmount_; }
  // Also renews buyAmountStr().
  void setBuyAmount(uint64_t v);
  const std::string& buyAmountStr() const { return buyAmountStr_; }
  uint64_t buyCount() const { return buyCount_; }
  // Also renews buyCountStr().
  void setBuyCount(uint64_t v);
  const std::string& buyCountStr() const { return buyCountStr_; }
  uint64_t created() const { return created_; }
  // Seconds since the epoch; also renews createdDate(), where very late values are capped while
  // created() keeps the number as given.
  void setCreated(uint64_t v);
  Date createdDate() const { return createdDate_; }
  const std::string& createdStr() const { return createdStr_; }
  // Independent of created(): setting one leaves the other as it was.
  void setCreatedStr(std::string v) { createdStr_ = std::move(v); }
  const std::string& endDateStr() const { return endDateStr_; }
  void setEndDateStr(std::string v) { endDateStr_ = std::move(v); }
  uint32_t flowState() const { return flowState_; }
  // Stored only; neither the step nor the allowed actions depend on it.
  void setFlowState(uint32_t v) { flowState_ = v; }
  uint64_t modified() const { return modified_; }
  // Works as setCreated() does, for modifiedDate().
  void setModified(uint64_t v);
  Date modifiedDate() const { return modifiedDate_; }
  const std::string& noticeDateStr() const { return noticeDateStr_; }
  void setNoticeDateStr(std::string v) { noticeDateStr_ = std::move(v); }
  const std::string& noticeTimeStr() const { return noticeTimeStr_; }
  void setNoticeTimeStr(std::string v) { noticeTimeStr_ = std::move(v); }
  const std::string& publicDateStr() const { return publicDateStr_; }
  void setPublicDateStr(std::string v) { publicDateStr_ = std::move(v); }
  const std::string& sid() const { return sid_; }
  void setSid(std::string v) { sid_ = std::move(v); }
  int32_t state() const { return state_; }
  // Moves the step and the allowed actions but leaves stateStr() alone, so the caller must set a
  // matching text.
  void setState(int32_t v) { state_ = v; }
  const std::string& stateStr() const { return stateStr_; }
  void setStateStr(std::string v) { stateStr_ = std::move(v); }
  const std::string& stockCodeStr() const { return stockCodeStr_; }
  void setStockCodeStr(std::string v) { stockCodeStr_ = std::move(v); }
  const std::string& stockName() const { return stockName_; }
  void setStockName(std::string v) { stockName_ = std::move(v); }
  // The identifier a row passes along when it asks for this record's deletion.
  const std::string& tidStr() const { return tidStr_; }
  void setTidStr(std::string v) { tidStr_ = std::move(v); }
  const std::string& uidStr() const { return uidStr_; }
  void setUidStr(std::string v) { uidStr_ = std::move(v); }
  uint32_t userOrderState() const { return userOrderState_; }
  // kWithdrawnState here makes the record removeable whatever state() says, though orderState()
  // doesn't look at it.
  void setUserOrderState(uint32_t v) { userOrderState_ = v; }

 private:
  std::string author_;
  std::string boardDateStr_;
  uint64_t buyAmount_ = 0;
  // Matches an amount of 0, so an order whose setter never ran still shows a number. The count's
  // text below does the same.
  std::string buyAmountStr_ = "0.000";
  uint64_t buyCount_ = 0;
  std::string buyCountStr_ = "0";
  uint64_t created_ = 0;
  Date createdDate_{};
  std::string createdStr_;
  std::string endDateStr_;
  uint32_t flowState_ = 0;
  uint64_t modified_ = 0;
  Date modifiedDate_{};
  std::string noticeDateStr_;
  std::string noticeTimeStr_;
  std::string publicDateStr_;
  std::string sid_;
  // The default 0 counts as step 1, so an order with nothing filled in reports itself cancelable.
  int32_t state_ = 0;
  std::string stateStr_;
  std::string stockCodeStr_;
  std::string stockName_;
  std::string tidStr_;
  std::string uidStr_;
  uint32_t userOrderState_ = 0;
};
