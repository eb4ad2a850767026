/*
 * Follows the stock list's sequence number from the data singleton into the database and back.
 * Each step sets the number through JQAppData and then looks at the tables with plain SQL, so a
 * value held only in memory would not pass. The steps build on each other: the number is raised,
 * repeated and zeroed, and the database is closed last because the earlier queries need it open.
 */
#include "engine/core/JQAppData.h"

#include "engine/core/JQStock.h"
#include "platform/PumpedMainQueue.h"

#include <gtest/gtest.h>

#include "tests/support/CaseData.h"

#include "tests/support/FileEnvironment.h"
#include <sqlite3.h>

namespace {

class JQAppDataSequenceTest : public testengine::DataCase {};

struct JQAppDataSequenceEnvironment : ::testing::Environment {
  void SetUp() override { platform::setMainQueue(platform::PumpedMainQueue::create()); }
};
[[maybe_unused]] auto* const gJQAppDataSequenceEnv = testsupport::addFileEnvironment(__FILE__, new JQAppDataSequenceEnvironment);

int64_t sequenceScalar(const char* sql) {
  // Stays -1 when the query fails or returns no row, which keeps "no answer" apart from a real
  // count of 0.
  int64_t value = -1;
  JQAppData::shareInstance()->withDatabase([&](sqlite3* db) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) {
      value = sqlite3_column_int64(st, 0);
    }
    sqlite3_finalize(st);
  });
  return value;
}

TEST_F(JQAppDataSequenceTest, SequenceIsStoredAndZeroEmptiesTheTable) {
  JQAppData* data = JQAppData::shareInstance();
  ASSERT_EQ(data->stocklistSequence(), 1001u);
  ASSERT_GT(sequenceScalar("SELECT count(*) FROM Stock"), 300);

  data->setStocklistSequence(1200);
  EXPECT_EQ(data->stocklistSequence(), 1200u);
  EXPECT_EQ(sequenceScalar("SELECT version FROM DBInfo WHERE tableName='StockSequence'"), 1200);
  EXPECT_GT(sequenceScalar("SELECT count(*) FROM Stock"), 300);

  // A repeated non-zero value writes nothing.
  data->withDatabase([](sqlite3* db) {
    // Plants a marker behind the setter's back: had the repeated 1200 been written again, the 1
    // would be gone.
    sqlite3_exec(db, "UPDATE DBInfo SET version=1 WHERE tableName='StockSequence'", nullptr, nullptr, nullptr);
  });
  data->setStocklistSequence(1200);
  EXPECT_EQ(sequenceScalar("SELECT version FROM DBInfo WHERE tableName='StockSequence'"), 1);

  data->setStocklistSequence(0);
  EXPECT_EQ(data->stocklistSequence(), 0u);
  EXPECT_EQ(sequenceScalar("SELECT count(*) FROM Stock"), 0);
  EXPECT_EQ(data->stockByCode("00700"), nullptr);

  // Zero empties the table every time it is set.
  data->withDatabase([](sqlite3* db) {
    // The number is already 0 here, so this row disappears only if setting zero again still clears
    // the table.
    sqlite3_exec(db, "INSERT INTO Stock(ID, code) VALUES (1, 'X')", nullptr, nullptr, nullptr);
  });
  data->setStocklistSequence(0);
  EXPECT_EQ(sequenceScalar("SELECT count(*) FROM Stock"), 0);

  data->closeDatabase();
  EXPECT_FALSE(data->isDatabaseOpen());
  EXPECT_EQ(data->stockByID(1), nullptr);
  auto none = data->matchedStockWithPattern("00700");
  ASSERT_TRUE(none.has_value());
  EXPECT_TRUE(none->empty());
}

}  // namespace
