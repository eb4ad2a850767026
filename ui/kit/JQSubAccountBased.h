#pragma once

// A screen that works on one trading account of the user.

#include <memory>

class JQSubAccount;

class JQSubAccountBased {
 public:
  virtual ~JQSubAccountBased() = default;
  virtual std::shared_ptr<JQSubAccount> subAccount() const = 0;
  virtual void setSubAccount(std::shared_ptr<JQSubAccount> subAccount) = 0;
};
