#pragma once

// The bit mask of quote push kinds a stock's observers ask for; each bit is
// also the cell type of the push that carries that kind.

#include <cstdint>
#include <string_view>

enum JQSubscribeType : uint32_t {
  JQSubscribeTypeSummary1 = 0x1,
  JQSubscribeTypeSummary2 = 0x2,
  JQSubscribeTypeIndexSummary = 0x4,
  JQSubscribeTypeSimple1 = 0x8,
  JQSubscribeTypeWarrantSimple = 0x10,
  JQSubscribeTypeOrderQueue = 0x20,
  JQSubscribeTypeBroker = 0x40,
  JQSubscribeTypeTicker = 0x80,
  JQSubscribeTypeMinute = 0x100,
  JQSubscribeTypeKLineM1 = 0x200,
  JQSubscribeTypeKLineDay = 0x400,
  JQSubscribeTypeSummary3 = 0x800,
  JQSubscribeTypeSummary4 = 0x1000,
  JQSubscribeTypeSimple2 = 0x2000,
  JQSubscribeTypeWarrants1 = 0x4000,
  JQSubscribeTypeWarrants2 = 0x8000,
  JQSubscribeTypeSimple3 = 0x10000,
  JQSubscribeTypeSuspension = 0x40000,
  JQSubscribeTypePlateSimple = 0x80000,
  JQSubscribeTypeKLineM5 = 0x200000,
  JQSubscribeTypeKLineM15 = 0x400000,
  JQSubscribeTypeKLineM30 = 0x800000,
  JQSubscribeTypeKLineM60 = 0x1000000,
  JQSubscribeTypeBrokerOrder = 0x2000000,
  JQSubscribeTypeSimple4 = 0x4000000,
  JQSubscribeTypeExtremum = 0x8000000,
  JQSubscribeTypeKLineWeek = 0x20000000,
  JQSubscribeTypeKLineMonth = 0x40000000,
};

// Every kind at once: the withdrawal mask is this XOR the wanted kinds.
inline constexpr uint32_t kJQSubscribeTypeAll = 0x7FFFFFFF;
inline constexpr uint32_t kJQSubscribeMaskPrice = 0xC1807;
inline constexpr uint32_t kJQSubscribeMaskSimple = 0x4092018;
inline constexpr uint32_t kJQSubscribeMaskWarrants = 0xC000;

// The mask of chart type n (1 to 10) at index n - 1.
extern const uint32_t chartTypeSubscribeMaskTable[10];

// The mask a key path subscribes; 0 for a plain observation.
uint32_t subscribeTypeForKeyPath(std::string_view keyPath);
