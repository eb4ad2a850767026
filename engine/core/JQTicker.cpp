/*
 * Turns a tick's stored time and type into text.
 */
#include "engine/core/JQTicker.h"

#include "engine/core/JQCalendar.h"

#include <fmt/format.h>

// Both parts are zero-padded: hour 9, minute 5 gives "09:05".
std::string JQTicker::timeString() const {
  const JQDateComponents c = JQCalendar::defaultHongKongCalendar().components(time_);
  return fmt::format("{:02}:{:02}", c.hour, c.minute);
}

// Type 0 gives a string of length one holding a NUL, not an empty string.
std::string JQTicker::typeString() const { return std::string(1, static_cast<char>(type_)); }
