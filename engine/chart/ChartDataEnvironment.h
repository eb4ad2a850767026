#pragma once

// The application values the chart data reads: stocks, the server clock, the
// user's delayed-quote flag and the device clock. The chart-data controller
// is handed one over its engine's application data and hands it to each
// chart data, section and fetching controller it makes. The data is held
// weakly: chart data a view keeps after its engine ended finds no stock and
// no server time, and keeps no data alive.
//
// Threads: a value, copied where it is handed; read on the main thread.

#include <cstdint>
#include <memory>
#include <optional>

class JQAppData;
class JQStock;
class JQCalendar;

class ChartDataEnvironment {
 public:
  // No data: no stock, no server time, no delay.
  ChartDataEnvironment() = default;
  explicit ChartDataEnvironment(std::weak_ptr<JQAppData> data) : data_(std::move(data)) {}

  std::shared_ptr<JQStock> stockByID(uint64_t ID) const;
  // The calendar of the stock's market (Hong Kong when the stock is unknown).
  const JQCalendar& calendarForStockID(uint64_t ID) const;
  // The server time in whole seconds; nullopt until a server reply set it.
  std::optional<uint32_t> serverTime() const;
  bool isQuoteServerDelay() const;
  // The server time less 900 s for delayed quotes; nullopt without a server time.
  std::optional<uint32_t> quoteNow() const;
  // Whole Unix seconds of the device (the platform clock).
  static uint32_t deviceTime();

 private:
  std::weak_ptr<JQAppData> data_;
};
