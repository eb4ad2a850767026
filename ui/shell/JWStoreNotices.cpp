/*
 * Turns the notices waiting in the data stores into status bar messages. Three events lead to
 * showWaiting: the end of the launch, a new notice being posted, and the status bar coming back
 * into view. showWaiting alone decides whether notices may appear, and nothing is shown before
 * launchFinished has been called.
 */
#include "ui/shell/JWStoreNotices.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/root/JQTradeService.h"
#include "platform/NotificationCenter.h"
#include "ui/kit/JWStatusBarWindow.h"
#include "ui/uikit/Localization.h"
#include "ui/uikit/Screen.h"

JWStatusMessage JWStoreNotices::messageFor(const StoreNotice& notice) {
  using What = StoreNotice::What;
  // Short enough for the status bar's line.
  const char* text = "数据未能保存";
  // The starting text belongs to kNotSaved, which changes only the type. Cases that set no type
  // keep the neutral one.
  int type = JWStatusMessageTypeNone;
  switch (notice.what) {
    case What::kNotSaved: type = JWStatusMessageTypeFailure; break;
    case What::kNotSavedFull:
      text = "磁盘已满，未保存";
      type = JWStatusMessageTypeFailure;
      break;
    case What::kRebuilt: text = "本地数据已重建"; break;
    case What::kNoSeed: text = "股票列表缺失待下载"; break;
    case What::kUnavailable:
      text = "本地数据无法打开";
      type = JWStatusMessageTypeFailure;
      break;
    case What::kReset:
    case What::kPartlyKept: {
      const bool partly = notice.what == What::kPartlyKept;
      if (notice.store == DataStore::kAccounts)
        text = partly ? "部分登录记录已重置" : "登录记录已重置";
      else
        text = partly ? "部分设置已重置" : "设置已重置";
      break;
    }
  }
  JWStatusMessage message(uikit::localized(text), type);
  // The user's own data: told before the notices of passing states.
  message.setUrgent(true);
  return message;
}

void JWStoreNotices::launchFinished() {
  launched_ = true;
  // The observers are set up on the first call only; a further call just shows what is waiting.
  if (!notices_) {
    notices_ = platform::NotificationCenter::defaultCenter().addObserver(
        kJQNotifyDataStoreNotice, nullptr, [this](const platform::Notification&) { showWaiting(); });
    statusBar_ = uikit::Screen::observeStatusBarHidden([this](bool hidden) {
      if (!hidden) showWaiting();
    });
  }
  showWaiting();
}

void JWStoreNotices::showWaiting() {
  // This check comes before takeNotices, so notices that cannot be shown yet stay in the stores
  // for the next attempt.
  if (!launched_ || uikit::Screen::isStatusBarHidden() || JWStatusBarWindow::sharedOverlay()->isDisabled()) return;
  // The same line twice (two stores failing together) is told once.
  std::vector<std::string> shown;
  // Repeats are recognised by their finished text and within this batch only, so the same line can
  // appear again later.
  for (const StoreNotice& notice : JQTradeService::tradeService().stores().takeNotices()) {
    const JWStatusMessage message = messageFor(notice);
    if (std::find(shown.begin(), shown.end(), message.message()) != shown.end()) continue;
    shown.push_back(message.message());
    JWStatusBarWindow::displayMessage(message);
  }
}
