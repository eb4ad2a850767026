#pragma once

// Leaving the program for an address outside it. Every screen that sends a
// link to the desktop's browser asks first with the same sheet, and every
// address the desktop cannot take (a web link, a telephone number) is told
// the same way: an alert "无法打开链接" naming what to open by hand, so a
// failure never passes for a link opened. Main thread only.

#include <memory>
#include <string>

#include "ui/uikit/ActionSheet.h"

class JWLinkSheet {
 public:
  // "是否在浏览器中打开链接", the answer "在浏览器中打开链接" and "取消", in
  // the black translucent style, carrying `tag`; the caller shows it where
  // its screen shows sheets.
  static std::shared_ptr<uikit::ActionSheet> make(std::weak_ptr<uikit::ActionSheetDelegate> delegate, int tag);
  // Whether `buttonIndex` of such a sheet is the answer that opens the link.
  static bool opensLink(const uikit::ActionSheet& sheet, int buttonIndex);
  // Hands `url` to the desktop; true when it took it. Otherwise the alert
  // names `shown` (the address itself when empty) and false comes back.
  static bool openOrTell(const std::string& url, const std::string& shown = {});
};
