/*
 * Turns a Simplified Chinese text into its Traditional form by an exact match against a fixed
 * table, for language byte 1, and exposes the table's ends for callers that walk it.
 */
#include "devbroker/BrokerTexts.h"

#include <iterator>

namespace devbroker {

namespace {

// The Simplified side is the lookup key and must equal the caller's text byte for byte.
constexpr BrokerTextPair kTexts[] = {
    {"用户名或密码错误", "用戶名或密碼錯誤"},
    {"登录校验失败", "登錄校驗失敗"},
    {"本机", "本機"},
    {"未登录", "未登錄"},
    {"请求无法解析", "請求無法解析"},
    {"页码无效", "頁碼無效"},
    {"未知命令", "未知命令"},
    {"不支持的订单类型", "不支持的訂單類型"},
    {"不支持的买卖方向", "不支持的買賣方向"},
    {"股票代码无效", "股票代碼無效"},
    {"数量无效", "數量無效"},
    {"价格无效", "價格無效"},
    {"可卖数量不足", "可賣數量不足"},
    {"订单不存在", "訂單不存在"},
    {"订单不可修改", "訂單不可修改"},
    {"不可更改股票或方向", "不可更改股票或方向"},
    {"订单不可撤销", "訂單不可撤銷"},
    {"账号已在别处登录", "賬號已在別處登錄"},
    {"订单已撤销", "訂單已撤銷"},
    {"订单已全部成交", "訂單已全部成交"},
    {"当日未成交，订单已失效", "當日未成交，訂單已失效"},
};

}  // namespace

std::string brokerText(std::string_view simplified, uint8_t language) {
  if (language == kLanguageTraditionalChinese) {
    for (const auto& t : kTexts)
      if (t.simplified == simplified) return std::string(t.traditional);
  }
  return std::string(simplified);
}

const BrokerTextPair* brokerTextsBegin() { return std::begin(kTexts); }
// One past the last entry, not to be dereferenced.
const BrokerTextPair* brokerTextsEnd() { return std::end(kTexts); }

}  // namespace devbroker
