#pragma once

// The two units prices travel in, as types, so that one cannot be taken for
// the other:
// - JQThousandths: a quote price, an unsigned count of 1/1,000 of the
//   currency unit, as the quote and Hong Kong trade wires carry it (u32);
// - JQFiveZero: a price of the trade models, a signed count of 1/100,000
//   (a price in thousandths times 100).
// Every change of unit goes through these conversions: the widening is exact,
// the narrowing to the wire's u32 of thousandths is checked, and typed text is
// read exactly (never rounded). Plain values, any thread.

#include <compare>
#include <concepts>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string_view>

class JQThousandths {
 public:
  constexpr JQThousandths() = default;
  // Only an unsigned count: a signed one is a five-zero amount by habit here.
  template <std::unsigned_integral T>
  requires(!std::same_as<T, bool> && sizeof(T) <= sizeof(uint32_t)) constexpr explicit JQThousandths(T count)
      : count_(count) {}

  constexpr uint32_t count() const { return count_; }
  constexpr bool isZero() const { return count_ == 0; }

  friend constexpr auto operator<=>(const JQThousandths&, const JQThousandths&) = default;

 private:
  uint32_t count_ = 0;
};

class JQFiveZero {
 public:
  // Five-zero units in one thousandth, and in one unit of the currency.
  static constexpr int64_t kPerThousandth = 100;
  static constexpr int64_t kPerUnit = 100'000;

  constexpr JQFiveZero() = default;
  // Only a signed count: an unsigned one is a quote price in thousandths.
  template <std::signed_integral T>
  constexpr explicit JQFiveZero(T count) : count_(count) {}

  constexpr int64_t count() const { return count_; }
  constexpr bool isZero() const { return count_ == 0; }
  constexpr bool isPositive() const { return count_ > 0; }

  // Exact: every thousandth is 100 five-zero units.
  static constexpr JQFiveZero fromThousandths(JQThousandths price) {
    return JQFiveZero(int64_t{price.count()} * kPerThousandth);
  }

  // How the value fits the wire's u32 of thousandths.
  enum class Fit { Exact, Negative, TooLarge, FinerThanThousandths };
  constexpr Fit fitInThousandths() const {
    if (count_ < 0) return Fit::Negative;
    if (count_ > int64_t{UINT32_MAX} * kPerThousandth) return Fit::TooLarge;
    if (count_ % kPerThousandth != 0) return Fit::FinerThanThousandths;
    return Fit::Exact;
  }
  // The wire's value, only when it carries this one exactly.
  constexpr std::optional<JQThousandths> toThousandths() const {
    if (fitInThousandths() != Fit::Exact) return std::nullopt;
    return JQThousandths(static_cast<uint32_t>(count_ / kPerThousandth));
  }
  // Whole thousandths below the value, counting a negative one as 0 and
  // stopping at the largest u32: the band a price falls in.
  constexpr uint64_t thousandthsBelow() const {
    if (count_ <= 0) return 0;
    return static_cast<uint64_t>(count_ / kPerThousandth);
  }

  // The decimal text as typed: an optional sign, digits, at most one point
  // and at most five decimals. Nothing else (blanks, grouping, exponents,
  // more decimals than the unit holds, values past 64 bits) reads, so no
  // typed price is ever rounded into another.
  static std::optional<JQFiveZero> parse(std::string_view text);

  // value × factor, computed in double and truncated toward zero (a price
  // in a percentage of another); saturates at the ends of the range.
  JQFiveZero timesTruncated(double factor) const;
  // price × quantity, an amount in the same unit; nullopt past 64 bits.
  std::optional<JQFiveZero> timesQuantity(int64_t quantity) const;

  // Saturating at the ends of the range rather than wrapping.
  constexpr JQFiveZero operator+(JQFiveZero other) const {
    int64_t sum = 0;
    if (__builtin_add_overflow(count_, other.count_, &sum)) return JQFiveZero(other.count_ > 0 ? INT64_MAX : INT64_MIN);
    return JQFiveZero(sum);
  }
  constexpr JQFiveZero operator-(JQFiveZero other) const {
    int64_t difference = 0;
    if (__builtin_sub_overflow(count_, other.count_, &difference))
      return JQFiveZero(other.count_ < 0 ? INT64_MAX : INT64_MIN);
    return JQFiveZero(difference);
  }
  friend constexpr auto operator<=>(const JQFiveZero&, const JQFiveZero&) = default;

 private:
  int64_t count_ = 0;
};

// For messages and logs.
std::ostream& operator<<(std::ostream& out, JQFiveZero value);
std::ostream& operator<<(std::ostream& out, JQThousandths value);
