/*
 * Turns the broker's command line into a BrokerSettings. The constructor registers the options
 * with a handler for each, and parsing then runs those handlers, which check a value and write it
 * into settings_. A handler returns false for a value it refuses and leaves the setting as it was.
 * The parse functions for ports, intervals and times work the same way: they touch `out` only on
 * success. Files that were not named stay unset in the settings, which lets the caller tell a
 * default from a choice.
 */
#include "devbroker/BrokerCommandLine.h"

#include "devbroker/BrokerDataFiles.h"

#include <chrono>

namespace devbroker {

bool parsePort(const std::string& text, uint16_t& out) {
  // Five characters at most keep the sum far from overflow; the range check below then refuses
  // 65536 to 99999. Leading zeros count towards the length, so "00080" is port 80 and "000080" is
  // refused.
  if (text.empty() || text.size() > 5) return false;
  unsigned long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned long>(c - '0');
  }
  if (value > 65535) return false;
  out = static_cast<uint16_t>(value);
  return true;
}

bool parseMilliseconds(const std::string& text, uint32_t& out) {
  // Decimal digits only; the count stops as soon as it passes the bound.
  if (text.empty()) return false;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<uint64_t>(c - '0');
    // Checking after each digit means the value can't overflow however long the text is, and
    // leading zeros do no harm.
    if (value > kMaxPushMilliseconds) return false;
  }
  // Zero passes the digit loop, "000" too, but is no usable interval.
  if (value == 0) return false;
  out = static_cast<uint32_t>(value);
  return true;
}

bool parseHongKongTime(const std::string& text, int64_t& out) {
  // Digits where the pattern has 9, the separators exactly.
  const std::string pattern = text.size() == 16 ? "9999-99-99T99:99" : "9999-99-99T99:99:99";
  if (text.size() != pattern.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (pattern[i] == '9' ? (text[i] < '0' || text[i] > '9') : text[i] != pattern[i]) return false;
  }
  // std::stoi can't throw here: the loop above has made sure that these positions hold digits.
  auto number = [&](size_t at, size_t n) { return std::stoi(text.substr(at, n)); };
  const int year = number(0, 4), month = number(5, 2), day = number(8, 2);
  const int hour = number(11, 2), minute = number(14, 2), second = text.size() == 19 ? number(17, 2) : 0;
  if (year < 2004 || year > 2100 || hour > 23 || minute > 59 || second > 59) return false;
  const std::chrono::year_month_day date{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                                         std::chrono::day(static_cast<unsigned>(day))};
  // Catches what the digit pattern lets through, such as month 00 or 13, and 29 February outside a
  // leap year.
  if (!date.ok()) return false;
  // Whole days since 1970, counted as if the date were UTC; the eight hours come off below.
  // "2024-01-01T00:00" gives 19723 days, or 1704067200 seconds, less 28800: 1704038400, which is
  // 16:00 UTC on the day before.
  const int64_t days = std::chrono::sys_days(date).time_since_epoch().count();
  // Hong Kong keeps UTC+8 all year.
  out = days * 86400 + hour * 3600 + minute * 60 + second - 8 * 3600;
  return true;
}

BrokerCommandLine::BrokerCommandLine()
    : line_("devbroker",
            "The development broker: trade, quote and short data servers and the HTTP API on loopback,\n"
            "with paper accounts and a synthetic market. It prints one line \"devbroker trade=H:P quote=H:P\n"
            "short=H:P http=H:P\" once it listens, and stops on SIGINT or SIGTERM.") {
  // Makes a handler bound to one port member. It keeps a reference into settings_, so this object
  // must stay where it is for as long as line_ may call the handler.
  auto port = [](uint16_t& target) { return [&target](const std::string& v) { return parsePort(v, target); }; };
  line_.option("host", "ADDRESS", "loopback address to listen on", settings_.host, [this](const std::string& v) {
    if (v.empty()) return false;
    settings_.host = v;
    return true;
  });
  line_.option("trade-port", "N", "trade session port", "0, a free port", port(settings_.tradePort));
  line_.option("quote-port", "N", "quote session port", "0, a free port", port(settings_.quotePort));
  line_.option("short-port", "N", "short data port (also on 127.0.0.2, the test environment)", "0, a free port",
               port(settings_.shortPort));
  line_.option("http-port", "N", "HTTP API port", "0, a free port", port(settings_.httpPort));
  // The default given here is only help text. accountsFile stays empty without the option, and the
  // lookup of the default file is left to the code that reads the settings.
  line_.option("accounts", "FILE", "paper accounts (JSON)",
               std::string(kDefaultAccountsFile) + " next to the program, else in the working folder",
               [this](const std::string& v) {
                 if (v.empty()) return false;
                 settings_.accountsFile = v;
                 return true;
               });
  line_.option("universe", "FILE", "securities of the synthetic market (JSON)",
               std::string(kDefaultUniverseFile) + " next to the program, else in the working folder",
               [this](const std::string& v) {
                 if (v.empty()) return false;
                 settings_.universeFile = v;
                 return true;
               });
  // The "1000" is text for the help; the value in force comes from the initialiser of
  // pushMilliseconds, so change both together.
  line_.option("push-ms", "N", "milliseconds between market pushes, from 1 to 3600000 (an hour)", "1000",
               [this](const std::string& v) { return parseMilliseconds(v, settings_.pushMilliseconds); });
  line_.flag("always-open", "the market trades around the clock, its calendar aside (for measurements at any hour)",
             [this] { settings_.alwaysOpen = true; });
  line_.flag("partial-fills",
             "the paper accounts fill an order in parts, at most a quarter of it (in whole board lots) at each "
             "market push, so a partly filled order shows before the last fill",
             [this] { settings_.partialFills = true; });
  line_.option("state", "FILE", "where the paper accounts are kept between runs (SQLite)",
               std::string(kDefaultStateFile) + " next to the program", [this](const std::string& v) {
                 if (v.empty()) return false;
                 settings_.stateFile = v;
                 return true;
               });
  line_.flag("fresh", "forget the kept paper accounts and start from the accounts file",
             [this] { settings_.fresh = true; });
  line_.option("clock", "TIME",
               "the broker's clock starts at TIME, Hong Kong time (YYYY-MM-DDTHH:MM), and runs on from there "
               "(to try the program at another hour)",
               "the system clock", [this](const std::string& v) {
                 // Parsed into a local first, so clockStart stays unset when the time is refused.
                 int64_t start = 0;
                 if (!parseHongKongTime(v, start)) return false;
                 settings_.clockStart = start;
                 return true;
               });
}

}  // namespace devbroker
