#pragma once

#include <cstdint>
#include <string>

class JQCalendar;

// Where chart items fall on the time axis. Calendar fields are taken in the
// market's zone; every time is u32 Unix seconds.

// The time of the first item of a section from beginTime to endTime.
uint32_t firstItemTimeOfChartData(uint32_t beginTime, int chartType, uint32_t endTime,
                                  const JQCalendar& calendar);

// The next item time (forward) or the previous one, clamped to limit when
// the step would cross it. An unknown chart type steps by 0.
uint32_t nextItemTimeOfChartData(int chartType, uint32_t time, bool forward, uint32_t limit,
                                 const JQCalendar& calendar);

// The counting rule: items from the first item time up to endTime.
int32_t chartItemCountInSection(uint32_t beginTime, uint32_t endTime, int chartType,
                                const JQCalendar& calendar);

// A time for descriptions and log lines, in Hong Kong time.
std::string stringFromChartTime(uint32_t time);
