#pragma once

// A font by family, size and weight. Names the screens use ("Helvetica-Bold",
// "Arial", "STHeitiTC-Medium", the system font) map onto families installed
// on this machine; the CJK
// family backs every font so the Chinese texts always have glyphs.

#include <string>

#include "ui/uikit/Geometry.h"

namespace uikit {

enum class LineBreakMode { WordWrap, CharWrap, Clip, TruncateHead, TruncateTail, TruncateMiddle };

struct Font {
  std::string family;
  double pointSize = 17;
  bool bold = false;

  static Font systemFont(double size);
  static Font boldSystemFont(double size);
  // A font by its toolkit name, such as "Helvetica-Bold"; unknown names fall
  // back to the system font of that size.
  static Font fontWithName(const std::string& name, double size);

  Font withSize(double size) const { return {family, size, bold}; }
  double lineHeight() const;
  // Size of `text` laid out in at most `maxWidth` points (0: unbounded) and
  // `numberOfLines` lines (0: unlimited); no truncation is applied.
  Size sizeOfText(const std::string& text, double maxWidth = 0, int numberOfLines = 1) const;
  friend bool operator==(const Font&, const Font&) = default;

 private:
  Size measure(const std::string& text, double maxWidth, int numberOfLines) const;
};

}  // namespace uikit
