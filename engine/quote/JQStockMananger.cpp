#include "engine/quote/JQStockMananger.h"

#include <nlohmann/json.hpp>

#include "engine/core/JQAppData.h"
#include "engine/core/JQCommands.h"
#include "engine/core/JQStock.h"
#include "engine/core/JQUserData.h"
#include "engine/core/JQUserDefaults.h"
#include "engine/quote/JQQuoteHandler.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"

#include <algorithm>
#include <unordered_set>

namespace {

std::shared_ptr<JQUserData> loggedInUser(const JQAppData* data) { return data ? data->user() : nullptr; }

std::vector<uint64_t> idsOf(const JQStockMananger::Stocks& stocks) {
  std::vector<uint64_t> ids;
  ids.reserve(stocks.size());
  for (const auto& s : stocks)
    if (s) ids.push_back(s->ID());
  return ids;
}

bool contains(const std::vector<uint64_t>& ids, uint64_t ID) { return std::find(ids.begin(), ids.end(), ID) != ids.end(); }

void erase(std::vector<uint64_t>& ids, uint64_t ID) { ids.erase(std::remove(ids.begin(), ids.end(), ID), ids.end()); }

// The raw list with its shown part replaced by `shown` (new order, maybe
// fewer or more stocks); the hidden IDs stay at their positions as far as
// the new length allows.
std::vector<uint64_t> replaceShown(const std::vector<uint64_t>& raw, const std::vector<uint64_t>& oldShown,
                                   const std::vector<uint64_t>& shown) {
  std::vector<uint64_t> result = shown;
  for (size_t i = 0; i < raw.size(); ++i) {
    const uint64_t ID = raw[i];
    if (contains(oldShown, ID) || contains(result, ID)) continue;
    result.insert(result.begin() + static_cast<std::ptrdiff_t>(std::min(i, result.size())), ID);
  }
  return result;
}

// Reads the n IDs that follow a u32 count; nullopt when the body ends first.
std::optional<std::vector<uint64_t>> readIDs(util_byteios_net& r) {
  uint32_t count = 0;
  if (!r.read_be(count).ok()) return std::nullopt;
  if (static_cast<uint64_t>(count) * 8 > r.remaining()) return std::nullopt;
  std::vector<uint64_t> ids;
  ids.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    uint64_t ID = 0;
    r.read_be(ID);
    ids.push_back(ID);
  }
  return ids;
}

}  // namespace

JQStockMananger::JQStockMananger(std::shared_ptr<JQAppData> data) : data_(std::move(data)) {
  stockListToken_ = platform::NotificationCenter::defaultCenter().addObserver(
      kJQNotifyStockListUpdated, nullptr, [this](const platform::Notification&) { stockListUpdated(); });
}

JQStockMananger::~JQStockMananger() { stockListToken_.reset(); }

void JQStockMananger::setHandler(std::weak_ptr<JQQuoteHandler> handler) {
  std::lock_guard lock(mutex_);
  handler_ = std::move(handler);
}

void JQStockMananger::bindToHandler(const std::shared_ptr<JQStockMananger>& manager,
                                    const std::shared_ptr<JQQuoteHandler>& handler) {
  if (!manager || !handler) return;
  manager->setHandler(handler);
  handler->setStockManager(manager);
  std::weak_ptr<JQStockMananger> weakManager = manager;
  std::weak_ptr<JQQuoteHandler> weakHandler = handler;
  handler->updateServices([&](JQQuoteHandlerServices& services) {
    services.watchListDownload = [weakManager] {
      if (auto m = weakManager.lock()) m->watchListDownload();
    };
    services.getTickersForStock = [weakHandler](const std::shared_ptr<JQStock>& stock) {
      if (auto h = weakHandler.lock()) h->getTickersForStock(stock);
    };
    services.getClickPriceInfo = [weakHandler] {
      if (auto h = weakHandler.lock()) h->getClickPriceInfo();
    };
  });
}

void JQStockMananger::setSettingsUploader(SettingsUploader uploader) {
  std::lock_guard lock(mutex_);
  uploader_ = std::move(uploader);
}

std::shared_ptr<JQQuoteHandler> JQStockMananger::handler() const {
  std::lock_guard lock(mutex_);
  return handler_.lock();
}

// ---- download, 5101

void JQStockMananger::watchListDownload() {
  auto user = loggedInUser(data_.get());
  const uint64_t userID = user ? user->userID() : 0;
  auto h = handler();
  if (!h) return;
  // The user rides along: a reply that comes after another login is not theirs.
  h->writeCommand(
      JQQuoteCommandWatchListDownload, false, platform::Value(userID),
      [userID](util_byteios_net& w) { w.write_be(userID); }, nullptr);
}

void JQStockMananger::watchlistDownloadDecode(jw_packer& packer) {
  std::optional<uint64_t> askedFor;
  if (auto h = handler()) {
    auto& commands = h->commands();
    if (auto it = commands.find(packer.incoming_head().serial); it != commands.end()) {
      askedFor = it->second.asUInt64();
      commands.erase(it);
    }
  }
  auto& r = packer.reader();
  uint8_t result = 0xFF;
  if (!r.read_be(result).ok() || result != 0) return;
  auto ids = readIDs(r);
  if (!ids) {
    // Replacing the list with a part of it would lose the rest.
    LOG_WARN("watchlistDownloadDecode: reply cut short, list kept");
    return;
  }
  auto* data = data_.get();
  for (uint64_t ID : *ids)
    if (!data->stockByID(ID)) LOG_WARN("Can not find watched stock id {}", ID);
  std::weak_ptr<JQStockMananger> weak = weak_from_this();
  performBlockInMainThread([weak, askedFor, ids = std::move(*ids)]() mutable {
    auto self = weak.lock();
    auto user = self ? loggedInUser(self->data_.get()) : nullptr;
    if (!self || !user) return;
    if (askedFor && *askedFor != user->userID()) {
      LOG_WARN("watch list of user {} arrived for user {}; dropped", *askedFor, user->userID());
      return;
    }
    self->rawUserID_ = user->userID();
    self->rawLoaded_ = true;
    self->rawIDs_.clear();
    for (uint64_t ID : ids)
      if (!contains(self->rawIDs_, ID)) self->rawIDs_.push_back(ID);
    self->showRawList(*user);
    self->saveRawList(*user);
  });
}

// ---- upload, 5102

void JQStockMananger::upload(uint8_t action, std::vector<uint64_t> ids) {
  auto h = handler();
  if (!h) return;
  h->writeCommand(
      JQQuoteCommandWatchListUpload, false, platform::Value(),
      [action, ids = std::move(ids)](util_byteios_net& w) {
        w.write_be(uint8_t{1}).write_be(action).write_be(static_cast<uint32_t>(ids.size()));
        for (uint64_t ID : ids) w.write_be(ID);
      },
      nullptr);
}

void JQStockMananger::watchListUploadDecode(jw_packer& packer) {
  auto& r = packer.reader();
  uint8_t result = 0, action = 0, reachMax = 0;
  if (r.read_be(result).read_be(action).read_be(reachMax).ok() && result != 0)
    LOG_ERROR("Fail to upload watch list, Error: {} Action: {} Reach Max: {}", result, action, reachMax);
}

void JQStockMananger::watchListUploadWitchAction(int action, const Stocks& stocks) {
  auto user = loggedInUser(data_.get());
  if (!user) return;
  syncWithUser(*user);
  const auto ids = idsOf(stocks);
  if (action == kActionReplace) {
    user->setWatchStocks(stocks);
    rawIDs_ = replaceShown(rawIDs_, shownIDs_, ids);
    shownIDs_ = ids;
    saveRawList(*user);
    upload(kActionReplace, rawIDs_);
    return;
  }
  if (action == kActionRemove) {
    for (uint64_t ID : ids) erase(rawIDs_, ID);
  } else if (action == kActionAdd) {
    for (uint64_t ID : ids)
      if (!contains(rawIDs_, ID)) rawIDs_.push_back(ID);
  }
  saveRawList(*user);
  upload(static_cast<uint8_t>(action), ids);
}

// ---- toggle

void JQStockMananger::watchListToggle(const std::shared_ptr<JQStock>& stock) {
  auto user = loggedInUser(data_.get());
  if (!stock || !user) return;
  syncWithUser(*user);
  const uint64_t ID = stock->ID();
  Stocks list = user->watchStocks();
  const auto it = std::find_if(list.begin(), list.end(), [ID](const auto& s) { return s && s->ID() == ID; });
  if (it != list.end()) {
    list.erase(it);
    user->setWatchStocks(list);
    shownIDs_ = idsOf(list);
    erase(rawIDs_, ID);
    saveRawList(*user);
    upload(kActionRemove, {ID});
    return;
  }
  if (stock->stockType() == 7) return;
  list.insert(list.begin(), stock);
  erase(rawIDs_, ID);
  rawIDs_.insert(rawIDs_.begin(), ID);
  upload(kActionReplace, rawIDs_);
  user->setWatchStocks(list);
  shownIDs_ = idsOf(list);
  // Stored at the tap: an edit made without a connection outlives a kill.
  saveRawList(*user);
}

// ---- push, 5103

void JQStockMananger::watchListPushDecode(jw_packer& packer) {
  auto& r = packer.reader();
  uint8_t action = 0;
  if (!r.read_be(action).ok()) return;
  auto ids = readIDs(r);
  if (!ids) {
    LOG_WARN("watchListPushDecode: push cut short, list kept");
    return;
  }
  std::weak_ptr<JQStockMananger> weak = weak_from_this();
  performBlockInMainThread([weak, action, ids = std::move(*ids)] {
    auto self = weak.lock();
    auto user = self ? loggedInUser(self->data_.get()) : nullptr;
    if (!self || !user) return;
    self->syncWithUser(*user);
    auto& raw = self->rawIDs_;
    switch (action) {
      case kActionAdd:
        for (uint64_t ID : ids)
          if (!contains(raw, ID)) raw.push_back(ID);
        break;
      case kActionRemove:
        for (uint64_t ID : ids) erase(raw, ID);
        break;
      case kActionReplace:
        raw.clear();
        for (uint64_t ID : ids)
          if (!contains(raw, ID)) raw.push_back(ID);
        break;
      default: break;
    }
    self->showRawList(*user);
    self->saveRawList(*user);
  });
}

// ---- the raw list

std::vector<uint64_t> JQStockMananger::watchListIDs() {
  if (auto user = loggedInUser(data_.get())) syncWithUser(*user);
  return rawIDs_;
}

void JQStockMananger::syncWithUser(JQUserData& user) {
  const uint64_t userID = user.userID();
  if (!rawLoaded_ || rawUserID_ != userID) {
    rawUserID_ = userID;
    rawLoaded_ = true;
    rawIDs_ = userID ? data_->watchListIDsForUserID(userID) : std::vector<uint64_t>{};
    shownIDs_.clear();
    auto* data = data_.get();
    for (uint64_t ID : rawIDs_)
      if (data->stockByID(ID)) shownIDs_.push_back(ID);
  }
  // The screens may have set the user's list themselves.
  const auto current = idsOf(user.watchStocks());
  if (current != shownIDs_) {
    rawIDs_ = replaceShown(rawIDs_, shownIDs_, current);
    shownIDs_ = current;
  }
}

void JQStockMananger::showRawList(JQUserData& user) {
  auto* data = data_.get();
  Stocks list;
  list.reserve(rawIDs_.size());
  for (uint64_t ID : rawIDs_)
    if (auto stock = data->stockByID(ID)) list.push_back(std::move(stock));
  shownIDs_ = idsOf(list);
  user.setWatchStocks(std::move(list));
}

void JQStockMananger::stockListUpdated() {
  auto user = loggedInUser(data_.get());
  if (!user || !rawLoaded_) return;
  syncWithUser(*user);
  auto* data = data_.get();
  std::vector<uint64_t> known;
  for (uint64_t ID : rawIDs_)
    if (data->stockByID(ID)) known.push_back(ID);
  if (known != shownIDs_) showRawList(*user);
}

bool JQStockMananger::saveRawList(JQUserData& user) {
  // The user's saveWatchStocks, given the whole list: IDs the stock table
  // does not know yet stay stored.
  return user.saveWatchStocks(rawIDs_);
}

// ---- recently ordered stocks

void JQStockMananger::insertHKHistoryStock(const std::shared_ptr<JQStock>& stock) { insertHistoryStock(stock, false); }

void JQStockMananger::insertUSHistoryStock(const std::shared_ptr<JQStock>& stock) { insertHistoryStock(stock, true); }

void JQStockMananger::insertHistoryStock(const std::shared_ptr<JQStock>& stock, bool us) {
  auto user = loggedInUser(data_.get());
  if (!stock || !user) return;
  const auto& current = us ? user->usHistoryStocks() : user->hkHistoryStocks();
  if (current && !current->empty() && current->front() == stock) return;
  Stocks list = current ? *current : Stocks{};
  const uint64_t ID = stock->ID();
  list.erase(std::remove_if(list.begin(), list.end(), [ID](const auto& s) { return !s || s->ID() == ID; }), list.end());
  list.insert(list.begin(), stock);
  if (list.size() > kHistoryLength) list.resize(kHistoryLength);
  if (us) user->setUsHistoryStocks(list);
  else user->setHkHistoryStocks(list);

  const uint16_t base = us ? kUSHistoryKey : kHKHistoryKey;
  std::map<uint16_t, platform::Value> settings;
  for (size_t i = 0; i < list.size(); ++i) {
    const auto key = static_cast<uint16_t>(base + i);
    JQUserDefaults::setObjectForUserKey(nlohmann::json(list[i]->code()), user->userID(), key);
    settings.emplace(key, platform::Value(list[i]->code()));
  }
  platform::UserDefaults::standardUserDefaults().synchronize();

  SettingsUploader uploader;
  {
    std::lock_guard lock(mutex_);
    uploader = uploader_;
  }
  if (uploader) uploader(std::move(settings));
}
