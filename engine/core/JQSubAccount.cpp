#include "engine/core/JQSubAccount.h"

#include "engine/core/JQOrder.h"

namespace {

std::string stateText(int state) {
  switch (state) {
    case 0: return "未开户";
    case 1: return "请求开户";
    case 2: return "即将开通";
    case 4: return "禁止交易";
    case 5: return "禁止登录";
    case 6: return "交易未开启";
    default: return "正常";
  }
}

}  // namespace

JQSubAccount::JQSubAccount() { setAccountState(3); }

JQSubAccount::~JQSubAccount() = default;

void JQSubAccount::setAccountState(int state) {
  setValue(accountState_, state, "accountState");
  setValue(accountStateString_, stateText(state), "accountStateString");
}
