#pragma once

// One slot of a broker queue: a broker entry named by its firm, or a level
// marker carrying its signed level.

#include "platform/Object.h"

#include <cstdint>
#include <memory>
#include <string>

class JQIssuer;

class JQIssuerBroker : public platform::Object {
 public:
  std::shared_ptr<JQIssuerBroker> copy() const { return std::make_shared<JQIssuerBroker>(*this); }

  int8_t rankPos() const { return rankPos_; }
  void setRankPos(int8_t v) { rankPos_ = v; }
  int broker() const { return broker_; }
  void setBroker(int v) { broker_ = v; }
  // Not owned: reads nullptr once the issuer list that held it is replaced.
  std::shared_ptr<JQIssuer> issuer() const { return issuer_.lock(); }
  void setIssuer(const std::shared_ptr<JQIssuer>& v) { issuer_ = v; }

  // "+1" / "-2" for a marker, "" for an empty slot, "0012" for broker 12.
  std::string description() const;

 private:
  int8_t rankPos_ = 0;
  int broker_ = 0;
  std::weak_ptr<JQIssuer> issuer_;
};
