/*
 * Turns a short handler task and its type number into text. The description takes the type's name
 * from the first function and writes the flags as 0 or 1.
 */
#include "engine/core/JQShortHandlerTask.h"

#include <fmt/format.h>

std::string NSStringFromJQShortHandlerTaskType(int type) {
  switch (type) {
    case JQShortHandlerTaskTypeNone: return "JQShortHandlerTaskTypeNone";
    case JQShortHandlerTaskTypeStockList: return "JQShortHandlerTaskTypeStockList";
    case JQShortHandlerTaskTypeSpreads: return "JQShortHandlerTaskTypeSpreads";
    case JQShortHandlerTaskTypeConfigFileBrokers: return "JQShortHandlerTaskTypeConfigFileBrokers";
    // The parameter is a plain int, so values outside the enumeration can arrive: 7, for example,
    // ends here.
    default: return "JQShortHandlerTaskTypeUnknown";
  }
}

std::string JQShortHandlerTask::description() const {
  // An empty redirect server prints as "(null)". The check command and the next task are left out,
  // so a chain prints one task at a time.
  return fmt::format(
      "type:{} isDone:{} didCheckRedirect:{} shouldRedirect:{} redirectServer:{} redirectPort:{} checkCount:{} "
      "isForceDone:{}",
      NSStringFromJQShortHandlerTaskType(taskType_), isDone_ ? 1 : 0, didCheckRedirect_ ? 1 : 0,
      shouldRedirect_ ? 1 : 0, redirectServer_.empty() ? "(null)" : redirectServer_, redirectPort_, checkCount_,
      isForceDone_ ? 1 : 0);
}
