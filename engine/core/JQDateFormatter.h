#pragma once

// Date formatters fixed to a market's time zone: JQDateFormatter and
// JQHKTDateFormatter show Hong Kong time, JQUSTDateFormatter New York time.
//
// Patterns use the usual date-format letters: y, M (MMM "Jan", MMMM
// "January"), d, H, h, k, K, m, s, S, a ("AM"/"PM"), E (EEE "Sun", EEEE
// "Sunday"), z and v (zone abbreviation, "HKT", "EST"), Z ("+0800");
// 'quoted' text is copied, '' is a quote, other punctuation is kept.
//
// Configure a formatter before sharing it: stringFromDate is const and safe
// to call from several threads; setDateFormat is not.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/JQCalendar.h"

class JQDateFormatter {
 public:
  JQDateFormatter();
  virtual ~JQDateFormatter() = default;

  void setDateFormat(const std::string& pattern);
  const std::string& dateFormat() const { return pattern_; }
  const JQCalendar& calendar() const { return *calendar_; }

  std::string stringFromDate(int64_t unixSeconds) const;

 protected:
  explicit JQDateFormatter(const JQCalendar& calendar);

 private:
  struct Token {
    char letter;  // 0 for literal text
    int count;
    std::string text;
  };

  const JQCalendar* calendar_;
  std::string pattern_;
  std::vector<Token> tokens_;
};

class JQHKTDateFormatter : public JQDateFormatter {
 public:
  JQHKTDateFormatter();
};

class JQUSTDateFormatter : public JQDateFormatter {
 public:
  JQUSTDateFormatter();
};

// The instant as "HH:mm" in Hong Kong time.
std::string timeString(int64_t unixSeconds);
