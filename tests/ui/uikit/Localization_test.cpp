/*
 * Checks that a lookup returns the table's translation, or the key itself when there is none.
 */
#include "ui/uikit/Localization.h"

#include <gtest/gtest.h>

namespace {

TEST(LocalizationTest, ChineseTextIsTheKeyAndItsOwnFallback) {
  uikit::setLocalizationTable({});
  EXPECT_EQ(uikit::localized("取消"), "取消");
  EXPECT_EQ(uikit::localized(""), "");

  uikit::setLocalizationTable({{"取消", "Cancel"}, {"港股", "HK stocks"}});
  EXPECT_EQ(uikit::localized("取消"), "Cancel");
  EXPECT_EQ(uikit::localized("港股"), "HK stocks");
  EXPECT_EQ(uikit::localized("美股"), "美股");
  EXPECT_EQ(uikit::localized("取消 "), "取消 ");  // keys match exactly

  // The table is shared state that outlives the test, so it is emptied again.
  uikit::setLocalizationTable({});
  EXPECT_EQ(uikit::localized("取消"), "取消");
}

}  // namespace
