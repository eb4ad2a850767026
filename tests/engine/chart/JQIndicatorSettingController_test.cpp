/*
 * Checks that chart indicator settings are read from a SQLite table when a valid row is stored and
 * come from built-in defaults otherwise. The fixture opens one database per test and gives the
 * controllers a callback that lends them its handle, so several controllers in a test share the
 * rows while holding separate caches of setting objects. Tests therefore write through one
 * controller and read through another, whose cache starts empty and so shows what the table holds.
 * The last tests work on the setting objects themselves: descriptions, ranges, help file lookup
 * and colour conversion.
 */
#include "engine/chart/JQIndicatorSettingController.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>

#include "engine/core/DataFolderStores.h"
#include "engine/core/JQAppData.h"
#include "engine/core/JQCurrentEngine.h"
#include "tests/support/TestHome.h"
#include "platform/KeyedArchive.h"

namespace {

// A temporary application database with the DBInfo table the real one has.
class SettingsStore : public ::testing::Test {
 protected:
  // The folder takes the name of the running test, so two tests do not meet in one database file.
  // A failed ASSERT here skips the test body, but TearDown still runs.
  void SetUp() override {
    path_ = testsupport::freshFolder(::testing::UnitTest::GetInstance()->current_test_info()->name()) / "appdata.db";
    ASSERT_EQ(sqlite3_open(path_.c_str(), &db_), SQLITE_OK);
    // The controller keeps its table version in DBInfo and does not create that table itself, so
    // it has to exist before the first controller is built.
    exec("CREATE TABLE IF NOT EXISTS DBInfo(tableName TEXT PRIMARY KEY, version INTEGER NOT NULL DEFAULT 0)");
  }
  // sqlite3_close refuses with SQLITE_BUSY while a prepared statement is still open, which is why
  // the helpers and tests finalize their statements. The controllers are locals of the test body
  // and are gone by now.
  void TearDown() override { sqlite3_close(db_); }

  // ASSERT_EQ returns from this helper alone: after a failed statement the calling test goes on,
  // with the failure recorded.
  void exec(const char* sql) { ASSERT_EQ(sqlite3_exec(db_, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql; }

  // The callback runs the body at once on the fixture's own connection. It captures this, so a
  // controller holding it must not be used after the fixture is gone, and it must not close the
  // handle.
  JQIndicatorSettingController::DatabaseAccess access() {
    return [this](const std::function<void(sqlite3*)>& body) { body(db_); };
  }

  // Reads the version past the controller, straight from the table. A missing row gives nullopt,
  // which keeps "no row yet" apart from a stored version 0.
  std::optional<int> version() {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db_, "SELECT version FROM DBInfo WHERE tableName = 'KLineIndicatorSetting'", -1, &stmt, nullptr);
    std::optional<int> v;
    if (sqlite3_step(stmt) == SQLITE_ROW) v = sqlite3_column_int(stmt, 0);
    sqlite3_finalize(stmt);
    return v;
  }

  // Puts raw bytes in a row without going through the controller's archiving, so a test can store
  // content no setting would produce. The table must already exist, so a controller has to be
  // built first. SQLITE_TRANSIENT makes SQLite take its own copy of the bytes, and REPLACE lets a
  // type be stored again.
  void storeBlob(int type, const std::vector<uint8_t>& blob) {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db_, "INSERT OR REPLACE INTO KLineIndicatorSetting (indicatorType, setting) VALUES (?,?)", -1,
                       &stmt, nullptr);
    sqlite3_bind_int(stmt, 1, type);
    sqlite3_bind_blob(stmt, 2, blob.data(), int(blob.size()), SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(stmt), SQLITE_DONE);
    sqlite3_finalize(stmt);
  }

  std::filesystem::path path_;
  sqlite3* db_ = nullptr;
};

TEST_F(SettingsStore, FreshDatabaseGetsTableAndVersionRowOnce) {
  EXPECT_FALSE(version());
  // Construction alone must create the table and the version row; no setting has been asked for
  // yet.
  JQIndicatorSettingController controller(access());
  EXPECT_EQ(version(), 1);
  // The table exists and is empty.
  sqlite3_stmt* stmt = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db_, "SELECT COUNT(*) FROM KLineIndicatorSetting", -1, &stmt, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(stmt, 0), 0);
  sqlite3_finalize(stmt);
  // A second open leaves the row as it is.
  exec("UPDATE DBInfo SET version = 7 WHERE tableName = 'KLineIndicatorSetting'");
  // Version 7 differs from the 1 a new row gets, so finding it afterwards shows that opening an
  // existing store does not overwrite the row.
  JQIndicatorSettingController again(access());
  EXPECT_EQ(version(), 7);
}

TEST_F(SettingsStore, EveryTypeGetsItsDefaultsAndTheSameObjectLater) {
  JQIndicatorSettingController controller(access());
  // Expected default parameters by type number. Their count is independent of the number of drawn
  // lines listed below: type 12 has three parameters but one line, type 4 one parameter but two
  // lines.
  const std::map<int, std::vector<int>> units = {
      {1, {5, 10, 20}}, {2, {12, 26, 9}},     {3, {9, 3, 3}},  {4, {26}},          {5, {26, 5, 10, 20}}, {6, {10, 50, 10}},
      {7, {14, 9}},     {8, {6, 12, 24}},     {9, {5, 10, 20, 60}}, {10, {20, 20}}, {11, {5, 10, 20, 60}}, {12, {4, 2, 20}},
  };
  // Lines drawn by type. States and widths hold one number a line and colours four, so type 5 with
  // 4 lines needs 4 states, 4 widths and 16 colour numbers.
  const std::map<int, size_t> lines = {{1, 3}, {2, 3}, {3, 3}, {4, 2}, {5, 4}, {6, 2},
                                       {7, 2}, {8, 3}, {9, 4}, {10, 3}, {11, 4}, {12, 1}};
  for (int type = 1; type <= 12; ++type) {
    const auto setting = controller.getIndicatorSettingOfType(type);
    ASSERT_TRUE(setting) << type;
    EXPECT_EQ(setting->type(), type);
    EXPECT_EQ(setting->aryUnit(), units.at(type)) << type;
    EXPECT_EQ(setting->aryState(), std::vector<int>(lines.at(type), 1)) << type;
    EXPECT_EQ(setting->aryLineWidth(), std::vector<int>(lines.at(type), 1)) << type;
    ASSERT_EQ(setting->aryColor().size(), 4 * lines.at(type)) << type;
    // Colours are stored as red, green, blue, alpha, so the alphas sit at 3, 7, 11 and so on. They
    // run from 0 to 1, while the other three run to 255.
    for (size_t i = 3; i < setting->aryColor().size(); i += 4) EXPECT_EQ(setting->aryColor()[i], 1.0);
    EXPECT_TRUE(setting->fitsFormula()) << type;
    // Comparing shared pointers compares addresses: the second call must hand back the cached
    // object, not an equal copy.
    EXPECT_EQ(controller.getIndicatorSettingOfType(type), setting);
  }
  EXPECT_EQ(controller.getIndicatorSettingOfType(12)->aryColor(), (std::vector<double>{12, 174, 230, 1.0}));
  EXPECT_EQ(controller.getIndicatorSettingOfType(10)->aryColor(),
            (std::vector<double>{255, 72, 201, 1, 255, 114, 45, 1, 12, 174, 230, 1}));
  // A line switched off is seen by every later caller.
  controller.getIndicatorSettingOfType(9)->aryState()[1] = 0;
  EXPECT_EQ(controller.getIndicatorSettingOfType(9)->aryState(), (std::vector<int>{1, 0, 1, 1}));
  // These are the neighbours of the valid range 1 to 12 and a negative number. Both the lookup and
  // the static factory answer with null.
  for (int type : {0, 13, -1}) {
    EXPECT_FALSE(controller.getIndicatorSettingOfType(type));
    EXPECT_FALSE(JQIndicatorSettingController::defaultSettingOfType(type));
  }
  // The twelve valid types were cached, and the three refused ones left no null entries behind.
  EXPECT_EQ(controller.mtDicCachedSettings().size(), 12u);
  // Nothing was written: the change lasts for this process only.
  JQIndicatorSettingController restarted(access());
  EXPECT_EQ(restarted.getIndicatorSettingOfType(9)->aryState(), (std::vector<int>{1, 1, 1, 1}));
}

// Writes settings whose line counts differ from the defaults, MA with two lines instead of four
// and VOL with five instead of three, and reads them through a second controller. The counts are
// free for these types as long as the four arrays agree.
TEST_F(SettingsStore, StoredRowsReplaceTheDefaultsWithMoreOrFewerLines) {
  {
    JQIndicatorSettingController writer(access());
    auto ma = std::make_shared<JQIndicatorSettingMA>();
    ma->setAryUnit({7, 14});
    ma->setAryState({1, 0});
    ma->setAryLineWidth({2, 3});
    ma->setAryColor({1, 2, 3, 0.5, 4, 5, 6, 0.25});
    writer.setIndicatorSettingInDBWithData(ma);
    auto vol = std::make_shared<JQIndicatorSettingVOL>();
    vol->setAryUnit({3, 5, 8, 13, 21});
    vol->setAryState({1, 1, 1, 1, 1});
    vol->setAryLineWidth({1, 1, 1, 1, 1});
    vol->setAryColor(std::vector<double>(20, 9));
    writer.setIndicatorSettingInDBWithData(vol);
    auto boll = std::make_shared<JQIndicatorSettingBOLL>();
    // Just the periods change here. States, widths and colours stay as constructed, and the row
    // must still pass the check on loading.
    boll->setAryUnit({30, 15});
    writer.setIndicatorSettingInDBWithData(boll);
    // A null setting is accepted and writes nothing; the rows stored before it are read back
    // below.
    writer.setIndicatorSettingInDBWithData(nullptr);
  }
  JQIndicatorSettingController reader(access());
  const auto ma = reader.getIndicatorSettingOfType(JQIndicatorTypeMA);
  EXPECT_EQ(ma->aryUnit(), (std::vector<int>{7, 14}));
  EXPECT_EQ(ma->aryState(), (std::vector<int>{1, 0}));
  EXPECT_EQ(ma->aryLineWidth(), (std::vector<int>{2, 3}));
  EXPECT_EQ(ma->aryColor(), (std::vector<double>{1, 2, 3, 0.5, 4, 5, 6, 0.25}));
  // The names follow the stored line count, so two lines give two names rather than the default
  // four.
  EXPECT_EQ(ma->aryStateDescription(), (std::vector<std::string>{"MA 1", "MA 2"}));
  EXPECT_EQ(reader.getIndicatorSettingOfType(JQIndicatorTypeVOL)->aryUnit(), (std::vector<int>{3, 5, 8, 13, 21}));
  EXPECT_EQ(reader.getIndicatorSettingOfType(JQIndicatorTypeBOLL)->aryUnit(), (std::vector<int>{30, 15}));
  // EMA was not written, so it still gets its defaults: rows for other types do not affect it.
  EXPECT_EQ(reader.getIndicatorSettingOfType(JQIndicatorTypeEMA)->aryUnit(), (std::vector<int>{5, 10, 20, 60}));
}

TEST_F(SettingsStore, InvalidStoredRowsFallBackToTheDefaults) {
  // One way to break a setting. The spoil function edits a fresh default, which fits its formula,
  // so the edit is what makes it invalid.
  struct Case {
    const char* what;
    int type;
    std::function<void(JQIndicatorSetting&)> spoil;
  };
  // The cases cover periods outside their range, wrong parameter counts and arrays that disagree
  // in length. KDJ gets 101 and CR gets 4, although CR's first parameter starts at 5. For colours
  // the rule is four numbers a line: EMA's four lines need 16, so an array cut to 15 is refused.
  const Case cases[] = {
      {"MA period 0", 9, [](auto& s) { s.aryUnit()[0] = 0; }},
      {"VOL negative period", 1, [](auto& s) { s.aryUnit()[2] = -5; }},
      {"MA more flags than periods", 9, [](auto& s) { s.aryState().push_back(1); }},
      {"RSI no periods", 8, [](auto& s) { s.setAryUnit({}); s.setAryState({}); s.setAryLineWidth({}); s.setAryColor({}); }},
      {"MACD two parameters", 2, [](auto& s) { s.aryUnit().pop_back(); }},
      {"KDJ period above its range", 3, [](auto& s) { s.aryUnit()[0] = 101; }},
      {"CR period below its range", 5, [](auto& s) { s.aryUnit()[0] = 4; }},
      {"CR three flags", 5, [](auto& s) { s.aryState().pop_back(); }},
      {"DMA short period 1", 6, [](auto& s) { s.aryUnit()[0] = 1; }},
      {"EMV one parameter", 7, [](auto& s) { s.aryUnit().pop_back(); }},
      {"BOLL two flags", 10, [](auto& s) { s.aryState().pop_back(); }},
      {"SAR limit below its range", 12, [](auto& s) { s.aryUnit()[2] = 4; }},
      {"ARBR width missing", 4, [](auto& s) { s.aryLineWidth().pop_back(); }},
      {"EMA seven colour numbers", 11, [](auto& s) { s.aryColor().resize(15); }},
  };
  for (const auto& c : cases) {
    JQIndicatorSettingController writer(access());
    auto spoiled = JQIndicatorSettingController::defaultSettingOfType(c.type);
    c.spoil(*spoiled);
    // Confirms first that the edit really breaks the setting; otherwise the comparison with the
    // defaults below would prove little.
    EXPECT_FALSE(spoiled->fitsFormula()) << c.what;
    writer.setIndicatorSettingInDBWithData(spoiled);
    // Several cases use the same type, so each round needs a reader with an empty cache. A reused
    // one would return the setting loaded in an earlier round.
    JQIndicatorSettingController reader(access());
    const auto loaded = reader.getIndicatorSettingOfType(c.type);
    const auto defaults = JQIndicatorSettingController::defaultSettingOfType(c.type);
    EXPECT_EQ(loaded->aryUnit(), defaults->aryUnit()) << c.what;
    EXPECT_EQ(loaded->aryState(), defaults->aryState()) << c.what;
    EXPECT_EQ(loaded->aryColor(), defaults->aryColor()) << c.what;
  }
  // Damaged bytes, an archive of another class, and arrays of text.
  JQIndicatorSettingController controller(access());
  storeBlob(9, {1, 2, 3, 4});
  // The bytes are a sound archive, but hold a VOL setting in the row of type 8. The class must be
  // checked against the type, or the RSI caller would receive an object of type 1.
  storeBlob(8, platform::KeyedArchive::archivedDataWithRootObject(JQIndicatorSettingVOL()));
  platform::KeyedArchiver archiver;
  // The inner archiver collects the fields and the outer one wraps them as the root node with a
  // class name. Building it by hand is what allows text in aryState, which a real setting's
  // integer array could not hold.
  platform::KeyedArchiver inner;
  inner.encodeValue(nlohmann::json::array({"a"}), "aryState");
  inner.encodeValue(nlohmann::json::array({1}), "aryUnit");
  inner.encodeValue(nlohmann::json::array({1}), "aryLineWidth");
  inner.encodeValue(nlohmann::json::array({1, 2, 3, 1}), "aryColor");
  archiver.encodeNode({{"$class", "JQIndicatorSettingSAR"}, {"$keys", inner.keys()}}, platform::KeyedArchive::kRootKey);
  storeBlob(12, platform::KeyedArchive::archivedData(archiver));
  // Built after the raw rows are in place, so its first lookups have to decode them.
  JQIndicatorSettingController reader(access());
  EXPECT_EQ(reader.getIndicatorSettingOfType(9)->aryUnit(), (std::vector<int>{5, 10, 20, 60}));
  EXPECT_EQ(reader.getIndicatorSettingOfType(8)->type(), 8);
  EXPECT_EQ(reader.getIndicatorSettingOfType(8)->aryUnit(), (std::vector<int>{6, 12, 24}));
  EXPECT_EQ(reader.getIndicatorSettingOfType(12)->aryUnit(), (std::vector<int>{4, 2, 20}));
}

TEST_F(SettingsStore, SaveAllWritesEveryCachedSettingAndEmptiesTheCache) {
  JQIndicatorSettingController controller(access());
  // The accessor returns a reference, so this assignment edits the cached object itself. The
  // values differ from the defaults {9, 3, 3}.
  controller.getIndicatorSettingOfType(3)->aryUnit() = {14, 4, 5};
  // The result is dropped on purpose: the call puts an unchanged setting in the cache, so the save
  // has more than one to write.
  controller.getIndicatorSettingOfType(4);
  controller.saveAllSettingsToDisk();
  EXPECT_TRUE(controller.mtDicCachedSettings().empty());
  // With the cache emptied by the save, this lookup has to read the row, so the edited periods
  // prove that they reached the database.
  EXPECT_EQ(controller.getIndicatorSettingOfType(3)->aryUnit(), (std::vector<int>{14, 4, 5}));
}

TEST_F(SettingsStore, NoDatabaseMeansDefaults) {
  // The callback is called but has no handle to lend. Both the constructor and the later lookup
  // must cope with a null database.
  JQIndicatorSettingController controller([](const std::function<void(sqlite3*)>& body) { body(nullptr); });
  EXPECT_EQ(controller.getIndicatorSettingOfType(1)->aryUnit(), (std::vector<int>{5, 10, 20}));
  // No DBInfo table: the version row cannot be written, the defaults still come.
  sqlite3* bare = nullptr;
  ASSERT_EQ(sqlite3_open(":memory:", &bare), SQLITE_OK);
  JQIndicatorSettingController withoutInfo([bare](const std::function<void(sqlite3*)>& body) { body(bare); });
  EXPECT_EQ(withoutInfo.getIndicatorSettingOfType(5)->aryUnit(), (std::vector<int>{26, 5, 10, 20}));
  sqlite3_close(bare);
}

TEST(IndicatorSetting, DescriptionsAndRanges) {
  // The base class belongs to no indicator: its type is 0 and its descriptions and ranges are
  // absent optionals, not empty lists.
  JQIndicatorSetting base;
  EXPECT_EQ(base.type(), 0);
  EXPECT_FALSE(base.helpInfoName());
  EXPECT_FALSE(base.aryStateDescription());
  EXPECT_FALSE(base.aryUnitDescription());
  EXPECT_FALSE(base.aryUnitRange());
  // The base class has no defaults, so a reset leaves the arrays empty.
  base.resetParamaters();
  EXPECT_TRUE(base.aryUnit().empty());
  EXPECT_FALSE(base.aryLineWidthRange());

  JQIndicatorSettingMA ma;
  EXPECT_EQ(ma.helpInfoName(), "IndicatorUserGuideMA");
  EXPECT_EQ(ma.aryLineWidthRange(), std::vector<std::string>(4, "{1, 10}"));
  EXPECT_EQ(ma.aryStateDescription(), (std::vector<std::string>{"MA 1", "MA 2", "MA 3", "MA 4"}));
  EXPECT_EQ(ma.aryUnitDescription()->at(1), "日均线 2");
  EXPECT_EQ(ma.aryUnitRange(), std::vector<std::string>(4, "{1, 365}"));
  // The width ranges are counted from the widths, one a line, so without widths the result is
  // absent rather than an empty list.
  ma.aryLineWidth().clear();
  EXPECT_FALSE(ma.aryLineWidthRange());

  JQIndicatorSettingEMA ema;
  EXPECT_EQ(ema.aryStateDescription()->at(3), "EMA4");
  EXPECT_EQ(ema.aryUnitDescription()->at(0), "P1平滑移动均值");
  JQIndicatorSettingCR cr;
  EXPECT_EQ(cr.aryUnitDescription(), (std::vector<std::string>{"N 天数", "M1参数日", "M2参数日", "M3参数日"}));
  // CR's first parameter has a higher lower limit than its other three, which is why a stored 4 is
  // refused in the table of invalid rows.
  EXPECT_EQ(cr.aryUnitRange(), (std::vector<std::string>{"{5, 365}", "{1, 365}", "{1, 365}", "{1, 365}"}));
  EXPECT_EQ(JQIndicatorSettingMACD().aryUnitDescription()->at(0), "参数(LONG)");
  EXPECT_EQ(JQIndicatorSettingKDJ().aryUnitDescription()->at(2), "J 值");
  EXPECT_EQ(JQIndicatorSettingVOL().aryUnitDescription()->at(2), "日均量3");
  EXPECT_EQ(JQIndicatorSettingSAR().aryStateDescription(), (std::vector<std::string>{"BB"}));
  EXPECT_EQ(JQIndicatorSettingDMA().aryUnitRange()->at(1), "{10, 365}");
}

TEST(IndicatorSetting, HelpInfoPathFallsBackToTheChineseCopy) {
  const auto folder = testsupport::freshFolder("resources");
  // The current engine's stores read the case's folder.
  const auto stores = DataFolderStores::create(nullptr, platform::Resources(folder));
  // The scope gets a plain pointer to the stores. They are declared before it and so are destroyed
  // after it, which keeps the pointer valid for the whole scope.
  const JQCurrentEngine::Scope engine(JQCurrentEngineParts{.stores = stores.get()});
  JQIndicatorSettingMA ma;
  // With the file in neither place there is no path at all, not a path to a missing file.
  EXPECT_FALSE(ma.helpInfoPath());
  std::filesystem::create_directories(folder / "zh-Hans.lproj");
  // The stream is a temporary, closed and flushed at the end of this statement, so the file is
  // complete before the lookup.
  std::ofstream(folder / "zh-Hans.lproj" / "IndicatorUserGuideMA.rtf") << "{\\rtf1}";
  EXPECT_EQ(ma.helpInfoPath(), folder / "zh-Hans.lproj" / "IndicatorUserGuideMA.rtf");
  // Both copies exist from here on, and the one directly in the resource folder wins over the
  // zh-Hans copy.
  std::ofstream(folder / "IndicatorUserGuideMA.rtf") << "{\\rtf1}";
  EXPECT_EQ(ma.helpInfoPath(), folder / "IndicatorUserGuideMA.rtf");
}

TEST(IndicatorSettingColor, QuadrupletsToColours) {
  JQIndicatorSetting setting;
  // Nine numbers make two full colours; the ninth, 7, starts a third that is incomplete and is
  // dropped.
  setting.setAryColor({255, 0, 51, 0.5, 12, 174, 230, 1.0, 7});
  const auto colors = setting.arySettingColor();
  ASSERT_EQ(colors.size(), 2u);
  // Red, green and blue are divided by 255 and alpha is kept: 255 gives 1.0, 51 gives 0.2, and 0.5
  // stays 0.5.
  EXPECT_EQ(colors[0], (JQIndicatorColor{1.0, 0.0, 0.2, 0.5}));
  EXPECT_EQ(colors[1], (JQIndicatorColor{12 / 255.0, 174 / 255.0, 230 / 255.0, 1.0}));
  EXPECT_EQ(setting.cgColorAtIndex(1), colors[1]);
  EXPECT_FALSE(setting.cgColorAtIndex(2));
  EXPECT_FALSE(setting.cgColorAtIndex(-1));
  // Three numbers do not fill one colour, so the list is empty and even index 0 has nothing to
  // return.
  setting.setAryColor({1, 2, 3});
  EXPECT_TRUE(setting.arySettingColor().empty());
  EXPECT_FALSE(setting.cgColorAtIndex(0));
  EXPECT_EQ(JQIndicatorSettingMA().arySettingColor().size(), 4u);
}

}  // namespace
