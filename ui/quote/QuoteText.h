#pragma once

#include <cstdio>
#include <string>

namespace quotetext {

// One number through a printf format ("%.3f", "%+.2f%%"), as the panels show it.
inline std::string printed(const char* format, double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

}  // namespace quotetext
