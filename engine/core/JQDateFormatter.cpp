/*
 * Compiles a date pattern once into tokens, then renders an instant by walking them. setDateFormat
 * splits the pattern into literal text and runs of one repeated letter; stringFromDate gets the
 * local fields from the calendar and appends the text for each token. Until a pattern is set there
 * are no tokens and the result is empty. The formatter keeps only a pointer to its calendar, so
 * the calendar must outlive it.
 */
#include "engine/core/JQDateFormatter.h"

#include <array>
#include <cstdlib>
#include <iterator>

#include <fmt/format.h>

namespace {

constexpr std::array<const char*, 12> kMonthNames{"January", "February", "March",     "April",   "May",      "June",
                                                  "July",    "August",   "September", "October", "November", "December"};
constexpr std::array<const char*, 7> kWeekdayNames{"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                   "Thursday", "Friday", "Saturday"};

// Only ASCII letters count, so the bytes of a multi-byte UTF-8 character in a pattern are kept as
// literal text.
bool isPatternLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The width is a minimum, padded with zeros: 7 at width 2 gives "07", while 2024 at width 1 still
// gives "2024".
void appendNumber(std::string& out, int64_t value, int width) {
  fmt::format_to(std::back_inserter(out), "{:0{}}", value, width);
}

}  // namespace

JQDateFormatter::JQDateFormatter() : JQDateFormatter(JQCalendar::defaultHongKongCalendar()) {}

JQDateFormatter::JQDateFormatter(const JQCalendar& calendar) : calendar_(&calendar) {}

JQHKTDateFormatter::JQHKTDateFormatter() : JQDateFormatter(JQCalendar::defaultHongKongCalendar()) {}

JQUSTDateFormatter::JQUSTDateFormatter() : JQDateFormatter(JQCalendar::defaultUSCalendar()) {}

void JQDateFormatter::setDateFormat(const std::string& pattern) {
  pattern_ = pattern;
  tokens_.clear();
  const size_t n = pattern.size();
  size_t i = 0;
  // Joins neighbouring literals into one token, so quoted text followed by punctuation takes a
  // single step when rendering.
  auto appendLiteral = [this](std::string text) {
    if (!tokens_.empty() && tokens_.back().letter == 0) {
      tokens_.back().text += text;
    } else {
      tokens_.push_back(Token{0, 0, std::move(text)});
    }
  };
  // Each pass consumes at least one character. "HH:mm" becomes H with count 2, the literal ":",
  // and m with count 2.
  while (i < n) {
    const char c = pattern[i];
    if (c == '\'') {
      // This pair must be tested before the opening quote below, or '' would be read as an empty
      // quoted text and print nothing.
      if (i + 1 < n && pattern[i + 1] == '\'') {
        appendLiteral("'");
        i += 2;
        continue;
      }
      // Quoted text up to the closing quote ('' inside stands for one quote);
      // an unclosed quote runs to the end of the pattern.
      std::string text;
      ++i;
      while (i < n) {
        if (pattern[i] == '\'') {
          if (i + 1 < n && pattern[i + 1] == '\'') {
            text.push_back('\'');
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        text.push_back(pattern[i++]);
      }
      appendLiteral(std::move(text));
    } else if (isPatternLetter(c)) {
      // Only the same letter extends a run, so "yyyyMMdd" splits into three tokens without
      // separators.
      size_t j = i;
      while (j < n && pattern[j] == c) ++j;
      tokens_.push_back(Token{c, static_cast<int>(j - i), {}});
      i = j;
    } else {
      appendLiteral(std::string(1, c));
      ++i;
    }
  }
}

std::string JQDateFormatter::stringFromDate(int64_t unixSeconds) const {
  const JQDateComponents c = calendar_->components(unixSeconds);
  std::string out;
  out.reserve(pattern_.size() + 8);
  for (const Token& t : tokens_) {
    switch (t.letter) {
      case 0: out += t.text; break;
      case 'y':
        if (t.count == 2) {
          // The second modulo keeps the result within 0 to 99 for negative years too: 2024 gives
          // 24, and -1 gives 99.
          appendNumber(out, ((c.year % 100) + 100) % 100, 2);
        } else {
          appendNumber(out, c.year, t.count);
        }
        break;
      case 'M':
      case 'L':
        if (t.count >= 4) {
          // Relies on the calendar returning months 1 to 12; the index is not checked here.
          out += kMonthNames[static_cast<size_t>(c.month - 1)];
        } else if (t.count == 3) {
          // Cutting after three bytes works because the names are ASCII and none is shorter than
          // "May".
          out.append(kMonthNames[static_cast<size_t>(c.month - 1)], 3);
        } else {
          appendNumber(out, c.month, t.count);
        }
        break;
      case 'd': appendNumber(out, c.day, t.count); break;
      case 'H': appendNumber(out, c.hour, t.count); break;
      // The four hour letters differ at the ends of their ranges: H runs 0 to 23, k 1 to 24, K 0
      // to 11 and h 1 to 12. Noon prints as 12, 12, 0 and 12, midnight as 0, 24, 0 and 12.
      case 'k': appendNumber(out, c.hour == 0 ? 24 : c.hour, t.count); break;
      case 'K': appendNumber(out, c.hour % 12, t.count); break;
      case 'h': appendNumber(out, c.hour % 12 == 0 ? 12 : c.hour % 12, t.count); break;
      case 'm': appendNumber(out, c.minute, t.count); break;
      case 's': appendNumber(out, c.second, t.count); break;
      case 'S': out.append(static_cast<size_t>(t.count), '0'); break;  // whole seconds only
      case 'a': out += c.hour < 12 ? "AM" : "PM"; break;
      case 'E':
        if (t.count >= 4) {
          out += kWeekdayNames[static_cast<size_t>(c.weekday - 1)];
        } else {
          out.append(kWeekdayNames[static_cast<size_t>(c.weekday - 1)], 3);
        }
        break;
      case 'z':
      // Takes the instant, not the local fields, because the abbreviation changes with daylight
      // saving.
      case 'v': out += calendar_->timeZoneAbbreviation(unixSeconds); break;
      case 'Z': {
        const int64_t offset = calendar_->secondsFromGMT(unixSeconds);
        // The sign is printed separately, so the divisions work on the magnitude: -18000 gives 5
        // hours and 0 minutes, printed as "-0500".
        const int64_t magnitude = std::llabs(offset);
        fmt::format_to(std::back_inserter(out), "{}{:02}{:02}", offset < 0 ? '-' : '+', magnitude / 3600,
                       magnitude % 3600 / 60);
        break;
      }
      default: break;  // letters we do not support print nothing
    }
  }
  return out;
}

std::string timeString(int64_t unixSeconds) {
  // Built once, on the first call, with initialization that is thread-safe by the language. The
  // pattern is set inside the lambda, before another thread can see the formatter.
  static const JQHKTDateFormatter formatter = [] {
    JQHKTDateFormatter f;
    f.setDateFormat("HH:mm");
    return f;
  }();
  return formatter.stringFromDate(unixSeconds);
}
