/*
 * Looks up images and colours for the current theme in the resource folder. The theme table is
 * read once, in the constructor, and maps a theme name to a folder; setThemeName then reads that
 * folder's colour table, which getColorWithName searches. Images are read from disk at each call.
 * The rise and fall colours are separate from the theme and follow setRedIncrease alone.
 */
#include "ui/kit/ThemeManager.h"

#include <QImage>
#include <QString>

#include <nlohmann/json.hpp>

#include <fstream>
#include <iterator>

#include "platform/JsonInput.h"
#include "platform/Log.h"
#include "platform/Resources.h"
#include "ui/uikit/Palette.h"

namespace {

// A JSON object of strings; other values are skipped, a bad file gives nothing.
std::map<std::string, std::string> readStringTable(const std::filesystem::path& path) {
  std::map<std::string, std::string> table;
  std::ifstream in(path, std::ios::binary);
  if (!in) return table;
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto json = platform::jsonin::parseObject(text).value_or(nlohmann::json());
  if (!json.is_object()) {
    LOG_WARN("theme table {} is not an object of texts", path.filename().string());
    return table;
  }
  for (const auto& [key, value] : json.items()) {
    if (value.is_string()) table[key] = value.get<std::string>();
  }
  return table;
}

// Reads a leading number and ignores what follows, so "0.5x" gives 0.5; text with no number, or
// one out of range, gives none.
std::optional<float> parseFloat(const std::string& text) {
  try {
    return std::stof(text);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

ThemeManager* ThemeManager::shareInstance() {
  // Made once, under the static's lock.
  static ThemeManager* instance = new ThemeManager(platform::resourcePath("theme", "plist"));
  return instance;
}

ThemeManager::ThemeManager(const std::optional<std::filesystem::path>& themeTable) {
  if (const auto& table = themeTable) {
    resourceFolder_ = table->parent_path();
    themesPlist_ = readStringTable(*table);
  }
  // The name is already empty, so this call only loads the colour table that lies directly in the
  // resource folder.
  setThemeName(std::nullopt);
}

void ThemeManager::setThemeName(std::optional<std::string> name) {
  if (name != themeName_) themeName_ = std::move(name);
  // Without resources there is nothing to read (and never the working folder).
  fontColorPlist_ = resourceFolder_.empty() ? decltype(fontColorPlist_){} : readStringTable(getThemePath() / "fontColor.plist");
}

std::filesystem::path ThemeManager::getThemePath() const {
  if (!themeName_) return resourceFolder_;
  auto folder = themesPlist_.find(*themeName_);
  // A name missing from the table adds an empty part, which leads back to the resource folder
  // itself.
  return resourceFolder_ / (folder == themesPlist_.end() ? std::string() : folder->second);
}

uikit::Image ThemeManager::getThemeImage(const std::string& fileName) const {
  if (fileName.empty() || resourceFolder_.empty()) return {};
  const auto path = getThemePath() / fileName;
  QImage pixels;
  if (!pixels.load(QString::fromStdString(path.string()))) return {};
  return uikit::Image(pixels, fileName.find("@2x") != std::string::npos ? 2 : 1);
}

std::optional<uikit::Color> ThemeManager::getColorWithName(const std::string& colorName) const {
  if (colorName.empty()) return std::nullopt;
  auto entry = fontColorPlist_.find(colorName);
  if (entry == fontColorPlist_.end()) return std::nullopt;
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t comma; (comma = entry->second.find(',', start)) != std::string::npos; start = comma + 1) {
    parts.push_back(entry->second.substr(start, comma - start));
  }
  // The text after the last comma is a part even when empty: "0.2,0.4," has three parts and its
  // blue reads as 0, while "0.2,0.4" has two and gives no colour.
  parts.push_back(entry->second.substr(start));
  if (parts.size() != 3) return std::nullopt;
  float rgb[3];
  for (int i = 0; i < 3; ++i) {
    const auto v = parseFloat(parts[std::size_t(i)]);
    rgb[i] = v.value_or(0);  // unreadable text reads as 0, as a float conversion of text does
  }
  return uikit::Color{rgb[0], rgb[1], rgb[2], 1};
}

// The four colours are empty until the first call, whatever redIncrease() says. Each pair swaps
// together, so rise and fall never share a colour.
void ThemeManager::setRedIncrease(bool redIncrease) {
  redIncrease_ = redIncrease;
  const uikit::Color red = uikit::palette::kPriceRed, green = uikit::palette::kPriceGreen;
  const uikit::Color chartRed = uikit::palette::kChartRed, chartPale = uikit::palette::kChartCyan;
  increaseColor_ = redIncrease ? red : green;
  decreaseColor_ = redIncrease ? green : red;
  chartIncreaseColor_ = redIncrease ? chartRed : chartPale;
  chartDecreaseColor_ = redIncrease ? chartPale : chartRed;
}

std::optional<uikit::Color> ThemeManager::colorForValue(float value) {
  const auto* theme = shareInstance();
  // Both tests are strict, so exactly 0.001 is white, and so is NaN, which fails both.
  if (value > 0.001f) return theme->increaseColor();
  if (value < -0.001f) return theme->decreaseColor();
  return uikit::Color::whiteColor();
}
