#include "ui/kit/ThemeManager.h"
#include "ui/kit/JWColorHexString.h"

#include <QImage>

#include <fstream>

#include "platform/NotificationCenter.h"
#include "platform/Resources.h"
#include "tests/support/TestHome.h"
#include "tests/ui/support/EngineUiTest.h"
#include "ui/kit/ThemeViews.h"
#include "ui/kit/UIFactory.h"

using uikit::Color;

namespace {

void writeText(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

void writeImage(const std::filesystem::path& path, QColor colour) {
  QImage image(4, 4, QImage::Format_ARGB32);
  image.fill(colour);
  ASSERT_TRUE(image.save(QString::fromStdString(path.string())));
}

// The theme resources, written once for the process: the shared manager
// reads the folder it finds when it is first made and keeps it.
const std::filesystem::path& themeResources() {
  static const std::filesystem::path folder = [] {
    const auto made = testsupport::freshFolder("theme-resources");
    writeText(made / "theme.plist", R"({"dark": "dark_theme", "odd": 7})");
    writeText(made / "fontColor.plist", R"({"title": "1,0,0"})");
    writeText(made / "dark_theme" / "fontColor.plist",
              R"({"title": "0.5,0.5,0.5", "two": "1,0", "four": "1,0,0,1", "plain": "0, 1 ,0"})");
    std::filesystem::create_directories(made / "dark_theme");
    writeImage(made / "dark_theme" / "icon.png", QColor(0, 0, 255));
    writeImage(made / "dark_theme" / "pressed.png", QColor(255, 0, 0));
    return made;
  }();
  return folder;
}

// The application's resources are the test's while the suite runs.
class ThemeManagerTest : public uitest::EngineUiTest {
 protected:
  static void SetUpTestSuite() { platform::setResourceFolder(themeResources()); }
  static void TearDownTestSuite() { platform::setResourceFolder({}); }
  void TearDown() override {
    ThemeManager::shareInstance()->setThemeName(std::nullopt);
    EngineUiTest::TearDown();
  }
};

// The kit writes its colours as numbers; hexadecimal text gives no colour,
// whatever it reads, so a caller keeps its own.
TEST(ColorHexString, HexTextGivesNoColour) {
  for (const char* text : {"#FF0000", "FF0000", "#ff000080", "0x1E2127", "", "#", "zz"}) {
    EXPECT_FALSE(jwcolor::colorWithHexString(text)) << text;
  }
}

TEST_F(ThemeManagerTest, ColoursComeFromTheThemesTableAsWritten) {
  ThemeManager theme(themeResources() / "theme.plist");
  EXPECT_EQ(theme.themesPlist().size(), 1u);  // a value that is no text is skipped
  EXPECT_FALSE(theme.themeName().has_value());
  EXPECT_EQ(theme.getColorWithName("title"), (Color{1, 0, 0, 1}));  // the resource folder's table

  theme.setThemeName("dark");
  EXPECT_EQ(theme.getThemePath().filename(), "dark_theme");
  EXPECT_EQ(theme.getColorWithName("title"), (Color{0.5, 0.5, 0.5, 1}));  // not divided by 255
  EXPECT_EQ(theme.getColorWithName("plain"), (Color{0, 1, 0, 1}));
  EXPECT_FALSE(theme.getColorWithName("two").has_value());
  EXPECT_FALSE(theme.getColorWithName("four").has_value());
  EXPECT_FALSE(theme.getColorWithName("absent").has_value());
  EXPECT_FALSE(theme.getColorWithName("").has_value());

  // The rise and fall colours stay empty until set.
  EXPECT_FALSE(theme.increaseColor().has_value());
  EXPECT_FALSE(theme.decreaseColor().has_value());
  theme.setRedIncrease(true);
  EXPECT_EQ(theme.increaseColor(), Color::rgb(224, 53, 0));
  EXPECT_EQ(theme.decreaseColor(), Color::rgb(55, 164, 15));
  theme.setRedIncrease(false);
  EXPECT_EQ(theme.increaseColor(), Color::rgb(55, 164, 15));

  // Without a theme table there are no resources to read.
  ThemeManager bare(std::nullopt);
  EXPECT_TRUE(bare.themesPlist().empty());
  EXPECT_FALSE(bare.getColorWithName("title").has_value());
  EXPECT_TRUE(bare.getThemeImage("icon.png").isNull());
}

// Values are coloured by the shared manager, whose rise colour follows its
// own setting.
TEST_F(ThemeManagerTest, ValuesTakeTheSharedManagersColoursOutsideTheBand) {
  auto* theme = ThemeManager::shareInstance();
  EXPECT_EQ(theme, ThemeManager::shareInstance());  // one instance
  const bool redIncrease = theme->redIncrease();
  theme->setRedIncrease(true);
  EXPECT_EQ(ThemeManager::colorForValue(0.0005f), Color::whiteColor());
  EXPECT_EQ(ThemeManager::colorForValue(0.002f), Color::rgb(224, 53, 0));
  EXPECT_EQ(ThemeManager::colorForValue(-0.002f), Color::rgb(55, 164, 15));
  EXPECT_EQ(ThemeManager::colorForValue(-0.001f), Color::whiteColor());
  theme->setRedIncrease(false);
  EXPECT_EQ(ThemeManager::colorForValue(0.002f), Color::rgb(55, 164, 15));
  EXPECT_EQ(ThemeManager::colorForValue(-0.002f), Color::rgb(224, 53, 0));
  theme->setRedIncrease(redIncrease);
}

TEST_F(ThemeManagerTest, ThemedViewsLoadByNameAndReloadOnTheNotification) {
  auto* theme = ThemeManager::shareInstance();
  EXPECT_TRUE(theme->getThemeImage("icon.png").isNull());  // not in the resource folder itself
  theme->setThemeName("dark");
  ASSERT_FALSE(theme->getThemeImage("icon.png").isNull());
  EXPECT_TRUE(theme->getThemeImage("").isNull());
  EXPECT_TRUE(theme->getThemeImage("missing.png").isNull());

  auto images = UIFactory::createButton("icon.png", "pressed.png");
  EXPECT_FALSE(images->imageForState(uikit::ControlStateNormal).isNull());
  EXPECT_EQ(uitest::rgbAt(images->imageForState(uikit::ControlStateHighlighted), 1, 1), (uitest::Rgb{255, 0, 0}));
  EXPECT_TRUE(images->backgroundImageForState(uikit::ControlStateNormal).isNull());
  auto backgrounds = UIFactory::createButtonWithBackground("icon.png", "pressed.png");
  EXPECT_FALSE(backgrounds->backgroundImageForState(uikit::ControlStateNormal).isNull());
  EXPECT_TRUE(backgrounds->imageForState(uikit::ControlStateNormal).isNull());

  auto imageView = std::make_shared<ThemeImageView>();
  imageView->setLeftCapWidth(1);
  imageView->setTopCapHeight(2);
  imageView->setImageName("icon.png");
  EXPECT_EQ(imageView->image().leftCapWidth(), 1);
  EXPECT_EQ(imageView->image().topCapHeight(), 2);
  EXPECT_FALSE(UIFactory::createImageView("icon.png")->image().isNull());

  auto label = UIFactory::createLabel("title");
  EXPECT_EQ(label->textColor(), (Color{0.5, 0.5, 0.5, 1}));
  theme->setThemeName(std::nullopt);
  EXPECT_EQ(label->textColor(), (Color{0.5, 0.5, 0.5, 1}));  // only the notification reloads
  platform::NotificationCenter::defaultCenter().post(kThemeDidChangeNofication);
  pump();
  EXPECT_EQ(label->textColor(), (Color{1, 0, 0, 1}));
  EXPECT_TRUE(images->imageForState(uikit::ControlStateNormal).isNull());
}

}  // namespace
