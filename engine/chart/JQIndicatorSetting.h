#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/KeyedCoding.h"

// Indicator types; the first eight are drawn in panes below the candles, the
// last four over them.
enum JQIndicatorType : int {
  JQIndicatorTypeVOL = 1,
  JQIndicatorTypeMACD = 2,
  JQIndicatorTypeKDJ = 3,
  JQIndicatorTypeARBR = 4,
  JQIndicatorTypeCR = 5,
  JQIndicatorTypeDMA = 6,
  JQIndicatorTypeEMV = 7,
  JQIndicatorTypeRSI = 8,
  JQIndicatorTypeMA = 9,
  JQIndicatorTypeBOLL = 10,
  JQIndicatorTypeEMA = 11,
  JQIndicatorTypeSAR = 12,
};

// A display colour, each component 0 to 1 (alpha as stored).
struct JQIndicatorColor {
  double red = 0;
  double green = 0;
  double blue = 0;
  double alpha = 1;
  bool operator==(const JQIndicatorColor&) const = default;
};

// One indicator's parameters and the look of its lines. The panes and the
// formulas share one object per type and change it in place.
class JQIndicatorSetting : public platform::KeyedCoding {
 public:
  JQIndicatorSetting() = default;
  ~JQIndicatorSetting() override = default;

  // One flag per line: non-zero when the line is shown.
  std::vector<int>& aryState() { return aryState_; }
  const std::vector<int>& aryState() const { return aryState_; }
  void setAryState(std::vector<int> v) { aryState_ = std::move(v); }
  // The parameters, in the order the indicator defines.
  std::vector<int>& aryUnit() { return aryUnit_; }
  const std::vector<int>& aryUnit() const { return aryUnit_; }
  void setAryUnit(std::vector<int> v) { aryUnit_ = std::move(v); }
  // Four numbers per line: red, green, blue (0 to 255), alpha.
  std::vector<double>& aryColor() { return aryColor_; }
  const std::vector<double>& aryColor() const { return aryColor_; }
  void setAryColor(std::vector<double> v) { aryColor_ = std::move(v); }
  // One width in points per line.
  std::vector<int>& aryLineWidth() { return aryLineWidth_; }
  const std::vector<int>& aryLineWidth() const { return aryLineWidth_; }
  void setAryLineWidth(std::vector<int> v) { aryLineWidth_ = std::move(v); }

  // 0 for the base class.
  virtual int type() const { return 0; }
  std::optional<std::string> helpInfoName() const;
  std::optional<std::filesystem::path> helpInfoPath() const;
  std::optional<std::vector<std::string>> aryStateDescription() const;
  std::optional<std::vector<std::string>> aryUnitDescription() const;
  // Each allowed range as "{location, length}".
  std::optional<std::vector<std::string>> aryUnitRange() const;
  std::optional<std::vector<std::string>> aryLineWidthRange() const;

  // Sets the four arrays to the class's defaults; nothing for the base class.
  void resetParamaters();

  // Whether the arrays can drive the formula of the type: enough parameters,
  // each inside its allowed range, one flag per value the formula emits, and
  // one width and four colour numbers per line. Stored rows are checked with
  // it, because a period of 0 or a short array makes a formula read outside
  // its data.
  bool fitsFormula() const;

  // One colour per complete quadruplet of aryColor.
  std::vector<JQIndicatorColor> arySettingColor() const;
  // Quadruplet i as a colour; nullopt when it is not complete.
  std::optional<JQIndicatorColor> cgColorAtIndex(int i) const;

  // Keyed archive: "aryState", "aryUnit", "aryLineWidth", "aryColor".
  std::string archiveClassName() const override { return "JQIndicatorSetting"; }
  void encodeWithCoder(platform::KeyedArchiver& coder) const override;
  // Registers the factories of the base and the twelve classes (once).
  static void registerArchiveClasses();
  // Restores the four arrays (the class's initWithCoder); false, changing
  // nothing, when one is missing or not a list of numbers.
  bool decodeArrays(const platform::KeyedUnarchiver& coder);

 private:
  std::vector<int> aryState_;
  std::vector<int> aryUnit_;
  std::vector<double> aryColor_;
  std::vector<int> aryLineWidth_;
};

// The twelve settings classes; each starts with its defaults.
#define JQ_INDICATOR_SETTING_CLASS(NAME, TYPE)                      \
  class NAME : public JQIndicatorSetting {                          \
   public:                                                          \
    NAME() { resetParamaters(); }                                   \
    int type() const override { return TYPE; }                      \
    std::string archiveClassName() const override { return #NAME; } \
  };

JQ_INDICATOR_SETTING_CLASS(JQIndicatorSettingVOL, JQIndicatorTypeVOL)
JQ_INDICATOR_SETTING_CLASS(JQIndicatorSettingMACD, JQIndicatorTypeMACD)
JQ_INDICATOR_SETTING_CLASS(JQIndicatorSettingKDJ, JQIndicatorTypeKDJ)
JQ_INDICATOR_SETTING_CLASS(JQIndicatorSettingARBR, JQIndicatorTypeARBR)
JQ_INDICATOR_SETTING_CLASS(JQIndicatorSettingCR, JQIndicatorTypeCR)
JQ_INDICATOR_SETTING_CLASS(JQIndicatorSettingDMA, JQIndicatorTypeDMA)
JQ_INDICATOR_SETTING_CLASS(JQIndicatorSettingEMV, JQIndicatorTypeEMV)
JQ_INDICATOR_SETTING_CLASS(JQIndicatorSettingRSI, JQIndicatorTypeRSI)
JQ_INDICATOR_SETTING_CLASS(JQIndicatorSettingMA, JQIndicatorTypeMA)
JQ_INDICATOR_SETTING_CLASS(JQIndicatorSettingBOLL, JQIndicatorTypeBOLL)
JQ_INDICATOR_SETTING_CLASS(JQIndicatorSettingEMA, JQIndicatorTypeEMA)
JQ_INDICATOR_SETTING_CLASS(JQIndicatorSettingSAR, JQIndicatorTypeSAR)

#undef JQ_INDICATOR_SETTING_CLASS
