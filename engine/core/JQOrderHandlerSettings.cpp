// Settings kept on the trade server: first values, upload (1101), download
// (1102) and push (1103).

#include "engine/core/JQCommands.h"
#include "engine/core/JQOrderHandler.h"

#include <nlohmann/json.hpp>

#include "engine/core/JQAppData.h"
#include "engine/core/JQSessionSettings.h"
#include "engine/core/JQStock.h"
#include "engine/core/JQUserData.h"
#include "engine/core/JQUserDefaults.h"
#include "engine/core/NSPathEx.h"
#include "platform/AtomicFile.h"
#include "platform/Log.h"

#include <filesystem>

namespace {

// The stocks of the user's stored codes under `first`..`last`, in key order.
JQUserData::Stocks historyStocks(JQAppData* data, uint64_t userID, uint16_t first, uint16_t last) {
  // With a null `data` each stored code fails the lookup below, is logged and is left out, so the
  // list comes back empty.
  JQUserData::Stocks stocks;
  // The counter is 32 bits wide so that a `last` of 65535 still ends the loop; a uint16_t would
  // wrap to 0 and never pass it.
  for (uint32_t key = first; key <= last; ++key) {
    const auto value = JQUserDefaults::objectForUserKey(userID, static_cast<uint16_t>(key));
    // A key that is unset, holds something other than text or holds empty text is an unused slot,
    // passed over without a log line.
    if (!value || !value->is_string()) continue;
    const auto code = value->get<std::string>();
    if (code.empty()) continue;
    auto stock = data ? data->stockByCode(code) : nullptr;
    if (!stock) {
      LOG_ERROR("Can not find history stock code {}", code);
      continue;
    }
    stocks.push_back(std::move(stock));
  }
  return stocks;
}

}  // namespace

// JQUserSettingKeyInitialized is the gate: once it holds a nonzero number, later calls return at
// once and the user's own choices are not overwritten.
void JQOrderHandler::initDefaultSettings() {
  const uint64_t userID = JQUserDefaults::userIDOf(appData().get());
  if (JQUserDefaults::integerForUserKey(userID, JQUserSettingKeyInitialized) != 0) return;
  JQUserDefaults::setBoolForUserKey(false, userID, JQUserSettingKeyGreenIncrease);
  JQUserDefaults::setBoolForUserKey(true, userID, JQUserSettingKey2121);
  JQUserDefaults::setIntegerForUserKey(30, userID, JQUserSettingKeyInitialized);
  // Both ends are included, and each key number between them is switched on too.
  for (uint16_t key = JQUserSettingKey2151; key <= JQUserSettingKey2156; ++key)
    JQUserDefaults::setBoolForUserKey(true, userID, key);
  JQUserDefaults::setBoolForUserKey(true, userID, JQUserSettingKey2101);
}

// The writer owns the moved settings and encodes them when it runs. It also looks up the user ID
// then, whereas sessionSettingsDownload fixes the ID before the command is queued.
void JQOrderHandler::sessionSettingsUpload(std::map<uint16_t, platform::Value> settings) {
  writeCommand(
      JQSessionCommandSettingsUpload, true, platform::Value(),
      [settings = std::move(settings), data = appData()](util_byteios_net& w) {
        JQSessionSettings::writeUpload(w, JQUserDefaults::userIDOf(data.get()),
                                       JQSessionSettings::encodeUpload(settings));
      },
      nullptr);
}

void JQOrderHandler::sessionSettingsUploadDecode(jw_packer& packer) {
  uint8_t result = 0;
  uint64_t echo = 0;
  packer.reader().read_be(result).read_be(echo);
}

void JQOrderHandler::sessionSettingsDownload() {
  const uint64_t userID = JQUserDefaults::userIDOf(appData().get());
  writeCommand(
      JQSessionCommandSettingsDownload, true, platform::Value(),
      [userID](util_byteios_net& w) {
        // The request is the user ID, a two-byte count and that many two-byte keys, so three keys
        // make 8 + 2 + 6 = 16 bytes. The count must match the keys that follow.
        const auto& keys = JQSessionSettings::downloadKeys();
        w.write_be(userID).write_be(static_cast<uint16_t>(keys.size()));
        for (uint16_t key : keys) w.write_be(key);
      },
      nullptr);
}

void JQOrderHandler::sessionSettingsDownloadDecode(jw_packer& packer) {
  // A download reply starts with a result byte that a push lacks. It has to be consumed here, or
  // the shared decoder would start one byte early.
  uint8_t result = 0;
  // Applied whatever the result: the body is what counts.
  if (!packer.reader().read_be(result).ok()) return;
  sessionSettingsInnerDecode(packer.reader());
}

void JQOrderHandler::sessionSettingsPushDecode(jw_packer& packer) { sessionSettingsInnerDecode(packer.reader()); }

// Shared end of download and push. Entries are stored one by one while flags note what they
// touched; the quantity notice and the history lists follow once after the loop, however many
// entries changed them.
void JQOrderHandler::sessionSettingsInnerDecode(util_byteios_net& r) {
  auto body = JQSessionSettings::readBody(r);
  // An unreadable body leaves the stored settings untouched and posts nothing.
  if (!body) return;
  if (!body->complete) LOG_WARN("[{}] settings body ends before its count; the whole entries apply", name());
  const uint64_t userID = JQUserDefaults::userIDOf(appData().get());
  bool hkChanged = false, usChanged = false, quantitiesChanged = false;
  for (auto& entry : body->entries) {
    // The first form an entry holds, text, layout or number, decides its handling; an entry with
    // none of them is skipped.
    if (entry.text) {
      JQUserDefaults::setObjectForUserKey(*entry.text, userID, entry.key);
      // Text entries are taken as history codes: a key that is not a Hong Kong one marks the US
      // list for rebuilding.
      if (JQSessionSettings::isHKHistoryKey(entry.key)) hkChanged = true;
      else usChanged = true;
    } else if (entry.layout) {
      platform::Dictionary userInfo;
      userInfo.set(kJQResponseData, platform::Value(*entry.layout));
      // Posted before the file is written, with the layout itself in the userInfo, so listeners
      // get it even if the folder is missing or the write fails.
      postNotificationNameInGCDMainQueue(kJQNotifyPanelLayoutChange, nullptr, std::move(userInfo));
      const auto folder = std::filesystem::path(NSPathEx::docPath()) / std::to_string(userID);
      // With an error_code a failed check counts as a missing folder instead of throwing out of
      // the decoder.
      std::error_code ec;
      // The user's folder belongs to the remembered accounts; it is not made here.
      if (!std::filesystem::is_directory(folder, ec)) {
        LOG_WARN("[{}] no folder {} for the panel layout", name(), folder.string());
      } else if (std::string error;
                 !platform::writeFileAtomically(folder / "userLayouts.plist", *entry.layout, &error, disk())) {
        LOG_ERROR("[{}] cannot write the panel layout: {}", name(), error);
      }
    } else if (entry.number) {
      JQUserDefaults::setObjectForUserKey(static_cast<uint64_t>(*entry.number), userID, entry.key);
      if (entry.key == JQUserSettingKeyGreenIncrease)
        postNotificationNameInGCDMainQueue(kJQNotifyGreenIncreaseChange, this, {});
      if (JQSessionSettings::isQuantityKey(entry.key)) quantitiesChanged = true;
    }
  }
  platform::UserDefaults::standardUserDefaults().synchronize();
  if (quantitiesChanged) postNotificationNameInGCDMainQueue(kJQNotifyQuantityFavChange, nullptr, {});
  auto* data = appData().get();
  auto user = data ? data->user() : nullptr;
  if (hkChanged) {
    // Read back from the defaults rather than from the body, so codes stored earlier under keys
    // absent from this body stay in the list. This must come after the loop has stored the new
    // ones.
    auto stocks = historyStocks(data, userID, JQUserSettingKeyHKHistoryFirst, JQUserSettingKeyHKHistoryLast);
    // Only the assignment moves to the main thread; the list is already built. Without a user the
    // codes stay stored and no list is set. The lambda is mutable because it moves the list out.
    if (user) performBlockInMainThread([user, stocks = std::move(stocks)]() mutable { user->setHkHistoryStocks(std::move(stocks)); });
  }
  if (usChanged) {
    auto stocks = historyStocks(data, userID, JQUserSettingKeyUSHistoryFirst, JQUserSettingKeyUSHistoryLast);
    if (user) performBlockInMainThread([user, stocks = std::move(stocks)]() mutable { user->setUsHistoryStocks(std::move(stocks)); });
  }
}
