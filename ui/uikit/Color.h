#pragma once

// A colour as red, green, blue and alpha on the 0 to 1 scale, as the toolkit
// keeps them; rgb() takes the 0 to 255 components the screens are written in.

namespace uikit {

struct Color {
  double red = 0;
  double green = 0;
  double blue = 0;
  double alpha = 0;

  static constexpr Color rgb(double r255, double g255, double b255, double alpha = 1) {
    return {r255 / 255.0, g255 / 255.0, b255 / 255.0, alpha};
  }
  static constexpr Color white(double white, double alpha) { return {white, white, white, alpha}; }
  static constexpr Color clear() { return {}; }
  static constexpr Color black() { return {0, 0, 0, 1}; }
  static constexpr Color whiteColor() { return {1, 1, 1, 1}; }

  constexpr bool isClear() const { return alpha <= 0; }
  constexpr Color withAlpha(double a) const { return {red, green, blue, a}; }
  friend bool operator==(const Color&, const Color&) = default;
};

}  // namespace uikit
