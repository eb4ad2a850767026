/*
 * Builds the browser question, reads its answer and opens the address, keeping no state between
 * calls. The sheet's opening answer sits in the destructive slot, so a caller passes the tapped
 * index to opensLink and, on true, goes on to openOrTell.
 */
#include "ui/kit/JWLinkSheet.h"

#include <vector>

#include "ui/kit/JWAlertView.h"
#include "ui/uikit/Localization.h"
#include "ui/uikit/URLOpener.h"

using namespace uikit;

std::shared_ptr<ActionSheet> JWLinkSheet::make(std::weak_ptr<ActionSheetDelegate> delegate, int tag) {
  // The desktop's browser, whichever it is: the question names none.
  auto sheet =
      std::make_shared<ActionSheet>(localized("是否在浏览器中打开链接"), std::move(delegate), localized("取消"),
                                    localized("在浏览器中打开链接"), std::vector<std::string>{});
  sheet->setTag(tag);
  sheet->setActionSheetStyle(ActionSheetStyleBlackTranslucent);
  return sheet;
}

bool JWLinkSheet::opensLink(const ActionSheet& sheet, int buttonIndex) {
  // The sign test comes first so that a negative index cannot match, even if the sheet's own
  // destructive index is negative.
  return buttonIndex >= 0 && buttonIndex == sheet.destructiveButtonIndex();
}

bool JWLinkSheet::openOrTell(const std::string& url, const std::string& shown) {
  if (URLOpener::openURL(url)) return true;
  auto alert = std::make_shared<JWAlertView>(localized("无法打开链接"), shown.empty() ? url : shown);
  alert->setCornerRadius(8.0);
  alert->addButtonWithTitle(localized("确定"), JWAlertViewButtonTypeDefault, nullptr);
  alert->show();
  return false;
}
