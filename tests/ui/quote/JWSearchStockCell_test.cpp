/*
 * Checks how a stock search row marks the part of its texts that matches what was typed, and how
 * the row reports a tap on its add button. The split is tested first as plain text, through three
 * pieces that join up to the input again; a cell test then draws rows and counts pixels near the
 * match colour in bands of the picture. The identifier given to the constructor decides whether a
 * cell has the button or the label, so the last test builds one cell of each kind.
 */
#include "ui/quote/JWSearchStockCell.h"

#include <gtest/gtest.h>

#include "engine/core/JQStock.h"
#include "tests/ui/quote/QuoteViewTestSupport.h"
#include "ui/quote/QuoteStyle.h"
#include "ui/uikit/Window.h"

using namespace uikit;
using namespace quoteviewtest;
using uitest::rgbAt;
namespace searchstyle = quotestyle::search;

namespace {

class Screen : public JWSearchStockCellDelegate {
 public:
  void searchCell(JWSearchStockCell&, const std::shared_ptr<JQStock>& stock) override { added.push_back(stock); }
  std::vector<std::shared_ptr<JQStock>> added;
};

class SearchStockCellTest : public uitest::EngineUiTest {};

TEST_F(SearchStockCellTest, HighlightsTheFirstOccurrenceWithoutCase) {
  struct Case {
    const char* text;
    const char* search;
    const char* before;
    const char* match;
    const char* after;
  };
  // Where nothing matches, the whole text lands in the first piece and the other two are empty; an
  // empty search counts as no match. "Apple aapl" with "APL" shows the scan: in "Apple" the "Ap"
  // is followed by another "p", so the match starts at the second "a" of "aapl" and "Apple a"
  // stays in front.
  const Case cases[] = {
      {"00700.HK", "700", "00", "700", ".HK"},
      {"AAPL", "aapl", "", "AAPL", ""},  // the drawn letters keep their case
      {"Apple aapl", "APL", "Apple a", "apl", ""},
      {"00700.HK", "0", "", "0", "0700.HK"},  // the first occurrence only
      {"00700.HK", "HK", "00700.", "HK", ""},
      {"00700.HK", "", "00700.HK", "", ""},
      {"00700.HK", "999", "00700.HK", "", ""},
      {"AB", "ABC", "AB", "", ""},
      {"腾讯控股", "讯", "腾", "讯", "控股"},
      // Texts whose upper case is longer or shorter than they are.
      {"straße ß", "SS", "straße ß", "", ""},
      {"ﬁ ﬂ tencent", "TEN", "ﬁ ﬂ ", "ten", "cent"},
      {"ǅ", "ǅ", "", "ǅ", ""},
  };
  for (const Case& c : cases) {
    const auto pieces = JWSearchHighlight::of(c.text, c.search);
    EXPECT_EQ(pieces.before, c.before) << c.text << " / " << c.search;
    EXPECT_EQ(pieces.match, c.match) << c.text << " / " << c.search;
    EXPECT_EQ(pieces.after, c.after) << c.text << " / " << c.search;
  }
}

TEST_F(SearchStockCellTest, DrawsCodeAndNameWithTheMatchInRed) {
  auto tencent = makeStock(1, "00700");
  tencent->setName("腾讯控股");
  auto apple = makeStock(2, "AAPL");
  apple->setStockMarketType(JQStockMarketTypeUS);
  EXPECT_EQ(JWSearchStockCell::codeText(*tencent), "00700.HK");
  EXPECT_EQ(JWSearchStockCell::codeText(*apple), "AAPL");

  auto cell = std::make_shared<JWSearchStockCell>(JWSearchStockCell::kAddIdentifier);
  cell->setFrame({0, 0, 320, 44});
  cell->updateStock(tencent, "700");
  Image image = cell->snapshotImage(2, true);
  ASSERT_TRUE(image.writePng((reviewFolder("search") / "tencent.png").string()));
  // Takes its bounds in points and doubles them, because the picture is drawn at scale 2; the rows
  // looked at are 12 to 32 points down. The tolerance of 60 lets partly blended glyph edges count
  // too.
  const auto reds = [&](const Image& img, double x0, double x1) {
    int n = 0;
    for (int x = int(2 * x0); x < int(2 * x1); ++x)
      for (int y = 2 * 12; y < 2 * 32; ++y) n += uitest::near(rgbAt(img, x, y), rgbOf(searchstyle::kMatch), 60);
    return n;
  };
  // The code starts 10 points in, so for "00700" the red must lie between the width of "00" and
  // that of the full number. The one-point margins keep a glyph edge at a boundary from counting
  // for the wrong band.
  const double zeros = searchstyle::kFont.sizeOfText("00").width, digits = searchstyle::kFont.sizeOfText("00700").width;
  EXPECT_EQ(reds(image, 10, 10 + zeros - 1), 0);
  EXPECT_GT(reds(image, 10 + zeros + 1, 10 + digits), 20);
  EXPECT_EQ(reds(image, 10 + digits + 1, 95), 0);
  EXPECT_EQ(reds(image, 100, 280), 0);  // the name holds no 700

  // Lower-case input on a US symbol; and no search text at all.
  cell->updateStock(apple, "aapl");
  image = cell->snapshotImage(2, true);
  EXPECT_GT(reds(image, 10, 95), 20);
  cell->updateStock(apple, "");
  image = cell->snapshotImage(2, true);
  EXPECT_EQ(reds(image, 10, 95), 0);

  // A text whose upper case changes length draws without reading past it.
  auto odd = makeStock(3, "ß");
  odd->setName("ﬁﬂß straße");
  cell->updateStock(odd, "SS");
  image = cell->snapshotImage(2, true);
  EXPECT_EQ(reds(image, 10, 280), 0);
}

TEST_F(SearchStockCellTest, ThePrototypesCarryTheAddButtonOrTheAddedLabel) {
  auto stock = makeStock(4, "00004");
  auto screen = std::make_shared<Screen>();
  JWSearchStockCell add(JWSearchStockCell::kAddIdentifier);
  ASSERT_NE(add.addButton(), nullptr);
  EXPECT_EQ(add.hadAddLabel(), nullptr);
  // The cell is given a bare pointer; screen is declared before the cell and so outlives it.
  add.setDelegate(screen.get());
  add.updateStock(stock, "4");
  add.addButton()->sendActionsForControlEvents(ControlEventTouchUpInside);
  ASSERT_EQ(screen->added.size(), 1u);
  EXPECT_EQ(screen->added[0], stock);

  JWSearchStockCell had(JWSearchStockCell::kHadAddIdentifier);
  EXPECT_EQ(had.addButton(), nullptr);
  ASSERT_NE(had.hadAddLabel(), nullptr);
  EXPECT_EQ(had.hadAddLabel()->textColor(), searchstyle::kHadAdd);
  EXPECT_EQ(uitest::rgbOf(had.hadAddLabel()->textColor()), (uitest::Rgb{179, 184, 196}));

  JWSearchHistoryHeaderCell header;
  EXPECT_EQ(header.reuseIdentifier(), "HeaderCell");
  EXPECT_EQ(header.titleLabel()->text(), "以下是历史搜索记录");
}

}  // namespace
