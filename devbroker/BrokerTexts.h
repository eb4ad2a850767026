#pragma once

// The texts the broker composes itself (a refused login, the US order
// refusals, the last-login place) in the client's language, read from the
// language byte of the request's frame header: 1 Traditional Chinese,
// anything else Simplified Chinese. The error-code texts are not here: they
// travel in all three languages in the login reply's table.

#include <cstdint>
#include <string>
#include <string_view>

namespace devbroker {

inline constexpr uint8_t kLanguageSimplifiedChinese = 0;
inline constexpr uint8_t kLanguageTraditionalChinese = 1;

// `simplified` in the language of `language`; a text the broker does not
// know is returned as it stands.
std::string brokerText(std::string_view simplified, uint8_t language);

// Every text brokerText() knows, Simplified with its Traditional form.
struct BrokerTextPair {
  std::string_view simplified;
  std::string_view traditional;
};
const BrokerTextPair* brokerTextsBegin();
const BrokerTextPair* brokerTextsEnd();

}  // namespace devbroker
