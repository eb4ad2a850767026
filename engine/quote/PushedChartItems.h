#pragma once

// The pushed chart items as the stock holds them: its subscribed chart data
// keeps platform objects, and the chart items are not, so each pushed item is
// both. Readers take them back with
// std::dynamic_pointer_cast<JQSubscribedMinuteItem> (or ...KLineItem).

#include "engine/chart/JQSubscribedKLineItem.h"
#include "engine/chart/JQSubscribedMinuteItem.h"
#include "platform/Object.h"

class PushedMinuteItem final : public JQSubscribedMinuteItem, public platform::Object {};
class PushedKLineItem final : public JQSubscribedKLineItem, public platform::Object {};
