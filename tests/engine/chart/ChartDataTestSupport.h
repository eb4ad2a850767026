#pragma once

// Trading-time tables, stocks and reply frames for the chart-data tests.

#include "devbroker/ServerFrameCodec.h"
#include "devbroker/SessionKeys.h"
#include "engine/chart/JQTimeTableTrade.h"
#include "engine/chart/ChartTimeTableSource.h"
#include "engine/core/JQAppData.h"
#include "engine/core/JQCalendar.h"
#include "engine/core/JQSubscribeStock.h"
#include "engine/wire/jw_packer.h"

#include <cstdint>
#include "tests/engine/chart/ChartTestTimes.h"

#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace charttest {


// A Hong Kong minute table of the given days: 09:30-12:00 and 13:00-16:00.
inline std::shared_ptr<ChartTimeTable> hkMinuteTable(const std::vector<std::tuple<int, int, int>>& days, int chartType = 1) {
  auto t = std::make_shared<ChartTimeTable>();
  t->chartType = chartType == 1 || chartType == 10 || chartType == 11 ? 1 : chartType;
  t->marketID = 1;
  for (const auto& [y, m, d] : days) {
    t->aryTimeSection.push_back(std::make_shared<JQTimeSection>(hk(y, m, d, 9, 30), hk(y, m, d, 12, 0)));
    t->aryTimeSection.push_back(std::make_shared<JQTimeSection>(hk(y, m, d, 13, 0), hk(y, m, d, 16, 0)));
  }
  t->aryGroupedTimeSection = *JQTimeTableTrade::groupedTimeSectionForTimeSection(t->aryTimeSection, chartType, 1);
  return t;
}

// A Hong Kong day table of (begin, end) runs.
inline std::shared_ptr<ChartTimeTable> hkDayTable(const std::vector<std::pair<uint32_t, uint32_t>>& runs) {
  auto t = std::make_shared<ChartTimeTable>();
  t->chartType = 2;
  t->marketID = 1;
  for (const auto& [b, e] : runs) t->aryTimeSection.push_back(std::make_shared<JQTimeSection>(b, e));
  t->aryGroupedTimeSection = *JQTimeTableTrade::groupedTimeSectionForTimeSection(t->aryTimeSection, 2, 1);
  return t;
}

// Tables by chart type (any market) and a latest minute time, for the parts
// a test hands source() to; set() replaces them for every such part, as the
// trading-time controller's do when they are fetched again. Main thread.
class TestTables {
 public:
  void set(std::map<int, std::shared_ptr<ChartTimeTable>> byType, uint32_t latestMinute = 0) {
    state_->byType = std::move(byType);
    state_->latestMinute = latestMinute;
  }
  ChartTimeTableSource source() const {
    auto state = state_;
    return {[state](uint8_t, int type) -> std::shared_ptr<const ChartTimeTable> {
              auto it = state->byType.find(type);
              return it == state->byType.end() ? nullptr : it->second;
            },
            [state](uint8_t) { return state->latestMinute; }};
  }
  std::shared_ptr<const ChartTimeTable> table(int type) const { return source().getCachedTradeTimeTable(1, type); }

 private:
  struct State {
    std::map<int, std::shared_ptr<ChartTimeTable>> byType;
    uint32_t latestMinute = 0;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

inline std::shared_ptr<JQSubscribeStock> installStock(uint64_t id, uint8_t market = 1, const std::string& code = "00700") {
  auto s = std::make_shared<JQSubscribeStock>();
  s->setID(id);
  s->setMarketID(market);
  s->setCode(code);
  return std::dynamic_pointer_cast<JQSubscribeStock>(JQAppData::shareInstance()->cacheStock(s, true));
}

// A received frame with the given serial, as the handler's dispatcher gets it.
inline std::unique_ptr<jw_packer> replyFrame(uint16_t command, uint32_t serial, const std::vector<uint8_t>& body) {
  devbroker::SessionKeys keys;
  const auto wire = devbroker::ServerFrameCodec::encode(command, serial, body, keys);
  auto in = std::make_unique<jw_packer>();
  in->init_buffers(0, 1u << 20);
  if (in->decode_frame(wire.data(), wire.size()).status != jw_frame_status::complete) return nullptr;
  return in;
}

struct Body {
  std::vector<uint8_t> b;
  Body& u8(uint8_t v) { return be(v, 1); }
  Body& u16(uint16_t v) { return be(v, 2); }
  Body& u32(uint32_t v) { return be(v, 4); }
  Body& u64(uint64_t v) { return be(v, 8); }
  Body& be(uint64_t v, int n) {
    for (int i = n - 1; i >= 0; --i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return *this;
  }
};

}  // namespace charttest
