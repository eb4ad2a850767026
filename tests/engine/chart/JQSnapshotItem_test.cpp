/*
 * Checks the chart data items: the flags derived from type and price, the two ways to duplicate an
 * item, the JSON archive and the description texts. Items are filled through setters, then
 * compared with what copy, sameNewItem, or encodeWithCoder followed by a decoder gives back. The
 * dynamic type of the result is tested along with its values, because copy drops to the base class
 * while sameNewItem and itemWithCoder keep the concrete one. The cases share no state.
 */
#include "engine/chart/JQSnapshotItem.h"

#include <gtest/gtest.h>

#include <typeinfo>

#include <nlohmann/json.hpp>

#include "engine/chart/JQDataUpdateMarker.h"
#include "engine/chart/JQKLineItem.h"
#include "engine/chart/JQMinuteItem.h"
#include "engine/chart/JQSubscribedKLineItem.h"
#include "engine/chart/JQSubscribedMinuteItem.h"
#include "platform/KeyedArchive.h"

// typeid of the object a pointer holds (a dereference inside typeid would be
// an evaluated call).
template <class Pointer>
const std::type_info& snapshotTypeOf(const Pointer& pointer) {
  // Binding a reference first leaves typeid a plain lvalue, which for a polymorphic class yields
  // the dynamic type. The pointer is dereferenced without a check, so it must not be null.
  const auto& object = *pointer;
  return typeid(object);
}

namespace {

TEST(ChartItems, DerivedFlagsByItemType) {
  struct Case {
    int type;
    uint32_t price;
    bool real, valid, coordinate;
  };
  // Types 0 and 1 count as real, type 2 is valid without being real, and type 3 is neither. A
  // chart coordinate needs a valid type and a nonzero price: {2, 5} has one, while {2, 0} is still
  // priceValid but has none.
  const Case cases[] = {
      {0, 5, true, true, true},   {1, 5, true, true, true},    {2, 5, false, true, true},
      {3, 5, false, false, false}, {0, 0, true, true, false},  {2, 0, false, true, false},
  };
  for (const auto& c : cases) {
    JQSnapshotItem item;
    item.setItemType(c.type);
    item.setPrice(c.price);
    EXPECT_EQ(item.hasRealData(), c.real) << c.type << "/" << c.price;
    EXPECT_EQ(item.priceValid(), c.valid) << c.type << "/" << c.price;
    EXPECT_EQ(item.priceValidForChartCoordinate(), c.coordinate) << c.type << "/" << c.price;
  }
  EXPECT_EQ(chartDataItemTypeName(2), "JQChartDataItemTypeNoReal");
  // The leading space belongs to the fallback text.
  EXPECT_EQ(chartDataItemTypeName(9), " Unknown JQChartDataItemType");
  EXPECT_EQ(subscribedChartItemTypeName(1), "JQSubscribedChartItemTypeFinished");
  EXPECT_EQ(subscribedChartItemTypeName(0), " Unknown JQSubscribedChartItemType");
}

TEST(ChartItems, CopyGivesAPlainSnapshotItem) {
  JQMinuteItem m;
  m.setItemType(1);
  m.setTime(123);
  m.setPrice(456);
  m.setVolume(9);
  // The value is null, but the key alone makes the map non-empty, so the empty() check below shows
  // that copy leaves the indicators behind.
  m.dicIndicatorItems()[3] = nullptr;
  auto copy = m.copy();
  EXPECT_EQ(snapshotTypeOf(copy), typeid(JQSnapshotItem));
  EXPECT_EQ(copy->itemType(), 1);
  EXPECT_EQ(copy->time(), 123u);
  EXPECT_EQ(copy->price(), 456u);
  EXPECT_TRUE(copy->dicIndicatorItems().empty());
}

TEST(ChartItems, SameNewItemCarriesOnlyArchivedKeys) {
  JQSubscribedMinuteItem m;
  m.setItemType(2);
  m.setTime(0x80000001u);  // above the signed 32-bit range: archived as int32, read back whole
  // Read as a signed 32-bit number this is -16, so a lost conversion back to unsigned would show.
  m.setPrice(0xFFFFFFF0u);
  m.setAverage(777);
  // Too large for a signed 64-bit integer and not exactly representable as a double, so a detour
  // through either would change it.
  m.setVolume(0xFFFFFFFFFFFFFFFEull);
  m.setTurnover(12345678901234ull);
  m.setValidVolume(5);
  m.setValidTurnover(6);
  m.setTimeType(JQSubscribedChartItemTypeNow);
  m.dicIndicatorItems()[1] = nullptr;

  // The duplicate keeps the concrete class, but the valid volume and turnover, the time type and
  // the indicators return to their defaults.
  auto copy = m.sameNewItem();
  ASSERT_TRUE(copy);
  EXPECT_EQ(snapshotTypeOf(copy), typeid(JQSubscribedMinuteItem));
  EXPECT_EQ(copy->itemType(), 2);
  EXPECT_EQ(copy->time(), 0x80000001u);
  EXPECT_EQ(copy->price(), 0xFFFFFFF0u);
  EXPECT_EQ(copy->average(), 777u);
  EXPECT_EQ(copy->volume(), 0xFFFFFFFFFFFFFFFEull);
  EXPECT_EQ(copy->turnover(), 12345678901234ull);
  EXPECT_EQ(copy->validVolume(), 0u);
  EXPECT_EQ(copy->validTurnover(), 0u);
  EXPECT_EQ(std::static_pointer_cast<JQSubscribedMinuteItem>(copy)->timeType(), 0);
  EXPECT_TRUE(copy->dicIndicatorItems().empty());

  // The four prices are all different, so two swapped fields could not pass unnoticed.
  JQKLineItem k;
  k.setTime(86400);
  k.setPrice(10);
  k.setOpenPrice(11);
  k.setHighestPrice(12);
  k.setLowestPrice(9);
  k.setVolume(100);
  k.setTurnover(1000);
  auto bar = k.sameNewItem();
  EXPECT_EQ(snapshotTypeOf(bar), typeid(JQKLineItem));
  EXPECT_EQ(bar->openPrice(), 11u);
  EXPECT_EQ(bar->highestPrice(), 12u);
  EXPECT_EQ(bar->lowestPrice(), 9u);
  EXPECT_EQ(bar->volume(), 100u);
  EXPECT_EQ(bar->turnover(), 1000u);
  EXPECT_EQ(bar->price(), 10u);
}

TEST(ChartItems, KeyedArchiveKeysAndDamagedArchives) {
  JQKLineItem k;
  k.setItemType(1);
  k.setTime(60);
  k.setOpenPrice(3);
  nlohmann::json archive = nlohmann::json::object();
  k.encodeWithCoder(archive);
  // Price, highest, lowest, volume and turnover were never set above: their keys must be written
  // even for default values.
  for (const char* key : {"type", "time", "price", "openPrice", "highestPrice", "lowestPrice", "volume", "turnover"})
    EXPECT_TRUE(archive.contains(key)) << key;
  // Called on the base class, yet it must build a JQKLineItem: the class comes from the archive's
  // "$class" entry.
  auto back = JQSnapshotItem::itemWithCoder(archive);
  ASSERT_TRUE(back);
  EXPECT_EQ(snapshotTypeOf(back), typeid(JQKLineItem));
  EXPECT_EQ(std::static_pointer_cast<JQKLineItem>(back)->openPrice(), 3u);

  nlohmann::json minute = nlohmann::json::object();
  JQMinuteItem().encodeWithCoder(minute);
  EXPECT_FALSE(minute.contains("validVolume"));
  EXPECT_FALSE(minute.contains("validTurnover"));

  // Wrong types and missing keys read as 0; non-objects and unknown classes as absent.
  auto odd = JQMinuteItem::initWithCoder(nlohmann::json{{"time", "noon"}, {"volume", 1.5}, {"average", nullptr}});
  // The archive has no "$class", which initWithCoder does not need, as the caller already names
  // the class. A fractional volume of 1.5 reads as 0, not as 1.
  ASSERT_TRUE(odd);
  EXPECT_EQ(odd->time(), 0u);
  EXPECT_EQ(odd->volume(), 0u);
  EXPECT_FALSE(JQMinuteItem::initWithCoder(nlohmann::json::array()));
  EXPECT_FALSE(JQSnapshotItem::itemWithCoder(nlohmann::json{{"$class", "JQStock"}}));
  // A "$class" that is not a string must give an absent item too, not an exception from the JSON
  // library.
  EXPECT_FALSE(JQSnapshotItem::itemWithCoder(nlohmann::json{{"$class", 5}}));
  EXPECT_FALSE(JQSnapshotItem::itemWithCoder(nlohmann::json(3)));
}

TEST(ChartItems, UpdateMarkerCopiesAndArchives) {
  JQDataUpdateMarker marker;
  marker.setDataVersion(4);
  marker.setDataUpdatedTime(1700000000u);
  auto copy = marker.copy();
  auto mutableCopy = marker.mutableCopy();
  // Changed after both copies were taken: the copy must stay at 4, while the archive written below
  // must carry 5.
  marker.setDataVersion(5);
  EXPECT_EQ(copy->dataVersion(), 4);
  EXPECT_EQ(mutableCopy->dataUpdatedTime(), 1700000000u);
  nlohmann::json archive = nlohmann::json::object();
  marker.encodeWithCoder(archive);
  auto back = JQDataUpdateMarker::initWithCoder(archive);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->dataVersion(), 5);
  EXPECT_EQ(back->dataUpdatedTime(), 1700000000u);
  EXPECT_EQ(marker.description(), "dataVersion 5   dataUpdatedTime 1700000000");
}

TEST(ChartItems, Descriptions) {
  JQSubscribedKLineItem k;
  k.setTime(0);
  k.setPrice(1500);
  k.setVolume(42);
  k.setTimeType(3);
  const std::string text = k.description();
  // rfind with position 0 can match at the start alone, so this is a prefix test. Numbers are
  // right-aligned: 1500 follows five spaces here and 0 follows eight in the last check, nine
  // columns either way.
  EXPECT_EQ(text.rfind("JQSubscribedKLineItem type: JQChartDataItemTypeNormal   time:            0  price:     1500  "
                       "volume: 42   time: ",
                       0),
            0u)
      << text;
  EXPECT_NE(text.find("JQSubscribedChartItemTypeSuspended"), std::string::npos) << text;
  JQMinuteItem m;
  m.setValidVolume(8);
  EXPECT_NE(m.description().find("  validVolume: 8   time: "), std::string::npos);
  EXPECT_NE(JQSnapshotItem().description().find("price:        0     time: "), std::string::npos);
}

}  // namespace
