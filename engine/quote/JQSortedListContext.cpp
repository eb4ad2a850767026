/*
 * Picks a list type from the request's context: 4 for market type 1, otherwise 3.
 */
#include "engine/quote/JQSortedListContext.h"

uint8_t JQSortedListContext::listTypeForContext(const platform::Object* context) {
  // The cast gives null for a null context or one of another class, and both then take the 3
  // below.
  const auto* sorted = dynamic_cast<const JQSortedListContext*>(context);
  if (sorted && sorted->marketType() && *sorted->marketType() == 1) return 4;
  return 3;
}
