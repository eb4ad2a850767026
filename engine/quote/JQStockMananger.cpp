/*
 * Keeps a user's watch list in step between the screens, local storage and the server, and also
 * records the recently ordered stocks. The raw list holds every watched ID, the shown list only
 * those the stock table knows, and the server list plus the unacknowledged edits lets a local
 * change survive a download or a push. Replies and pushes are decoded where they arrive, then
 * applied in a block on the main thread, which starts with syncWithUser so that the lists belong
 * to the current user. Other threads do not read these lists: they use a snapshot that publish()
 * copies under the mutex, which also guards the handler and the settings uploader.
 */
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

// What a watch-list request carries back to its reply: the user it was made
// for, the newest edit it covers and, for an upload, the change itself.
constexpr const char* kContextUser = "user";
constexpr const char* kContextSerial = "serial";
constexpr const char* kContextAction = "action";
constexpr const char* kContextIDs = "ids";

platform::Value idsValue(const std::vector<uint64_t>& ids) {
  platform::List list;
  list.reserve(ids.size());
  for (uint64_t ID : ids) list.emplace_back(ID);
  return platform::Value(std::move(list));
}

std::shared_ptr<JQUserData> loggedInUser(const JQAppData* data) { return data ? data->user() : nullptr; }

// Null entries are skipped, so the result can be shorter than the input and positions need not
// match.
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
  // With raw [1, 9, 2, 3], of which 1, 2 and 3 were shown, and a new shown list [3, 1], the result
  // starts as [3, 1] and the hidden 9 goes back in at index 1, giving [3, 9, 1]. The removed 2 is
  // not restored, because it was shown before.
  std::vector<uint64_t> result = shown;
  for (size_t i = 0; i < raw.size(); ++i) {
    const uint64_t ID = raw[i];
    // An ID that was shown has its place, or its removal, decided by the new list. The second test
    // avoids a duplicate when a hidden ID has become part of the shown list.
    if (contains(oldShown, ID) || contains(result, ID)) continue;
    result.insert(result.begin() + static_cast<std::ptrdiff_t>(std::min(i, result.size())), ID);
  }
  return result;
}

// Reads the n IDs that follow a u32 count; nullopt when the body ends first.
std::optional<std::vector<uint64_t>> readIDs(util_byteios_net& r) {
  uint32_t count = 0;
  if (!r.read_be(count).ok()) return std::nullopt;
  // Checked before the reserve, so a false count cannot cause a huge allocation. The count is
  // widened first: 0x20000000 * 8 is 2^32 and would wrap to 0 in 32 bits. After this check the
  // bytes for each ID are there, so the reads in the loop go unchecked.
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
  // The callback holds a bare this, so the registration must not outlive the manager; the
  // destructor resets the token before any member is destroyed.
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
  // The services are stored in the handler, so they capture both sides weakly. A strong handler in
  // its own services would keep itself alive, and a call after either side has ended does nothing.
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

// Null when no handler was set or it has ended. The returned pointer keeps it alive for the length
// of the caller's work, outside the mutex.
std::shared_ptr<JQQuoteHandler> JQStockMananger::handler() const {
  std::lock_guard lock(mutex_);
  return handler_.lock();
}

// ---- download, 5101

void JQStockMananger::watchListDownload() {
  // Asks the server for the list, or uploads the local one when it holds an unacknowledged edit.
  // Without a login the request goes out with user ID 0.
  auto user = loggedInUser(data_.get());
  const uint64_t userID = user ? user->userID() : 0;
  auto h = handler();
  if (!h) return;
  Outbox box;
  {
    std::lock_guard lock(mutex_);
    // Copied because the raw lists belong to the main thread and this may run on another.
    box = outbox_;
  }
  if (userID != 0 && (!box.known || box.userID != userID)) {
    // The main queue has not read this user's list yet: the stored one is it.
    box.unsent = data_->watchListUnsent(userID);
    box.ids = data_->watchListIDsForUserID(userID);
    // Serial 0 matches the edit that syncWithUser creates for a stored unsent list. The
    // acknowledgement of this upload therefore clears that edit, but none made later, since those
    // have higher serials.
    box.serial = 0;
  }
  if (userID != 0 && box.unsent) {
    // The server's list predates the edit: it gets ours instead.
    LOG_INFO("watch list of user {} holds an edit the server has not acknowledged; uploaded in place of the download",
             userID);
    upload(userID, box.serial, kActionReplace, std::move(box.ids));
    return;
  }
  // The user rides along: a reply that comes after another login is not theirs.
  h->writeCommand(
      JQQuoteCommandWatchListDownload, false,
      platform::Value(platform::Dictionary{{kContextUser, platform::Value(userID)}}),
      [userID](util_byteios_net& w) { w.write_be(userID); }, nullptr);
}

void JQStockMananger::watchlistDownloadDecode(jw_packer& packer) {
  // Stays empty when no stored request matches the reply; the list then goes to whoever is logged
  // in.
  std::optional<uint64_t> askedFor;
  if (auto h = handler()) {
    auto& commands = h->commands();
    if (auto it = commands.find(packer.incoming_head().serial); it != commands.end()) {
      if (const auto* context = it->second.asDictionary()) askedFor = context->getUInt64(kContextUser);
      commands.erase(it);
    }
  }
  auto& r = packer.reader();
  uint8_t result = 0xFF;
  // A failed or unreadable result leaves the current list untouched.
  if (!r.read_be(result).ok() || result != 0) return;
  auto ids = readIDs(r);
  if (!ids) {
    // Replacing the list with a part of it would lose the rest.
    LOG_WARN("watchlistDownloadDecode: reply cut short, list kept");
    return;
  }
  auto* data = data_.get();
  // Only logged: an ID the stock table does not know stays in the raw list and is shown once
  // stockListUpdated finds it.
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
    // Must come before the server list is replaced. On the first use for a user it loads the
    // stored list into serverIDs_, which would otherwise overwrite what has just arrived.
    self->syncWithUser(*user);
    self->serverIDs_.clear();
    for (uint64_t ID : ids)
      if (!contains(self->serverIDs_, ID)) self->serverIDs_.push_back(ID);
    // Edits made since the request reach the server after it: they stay
    // over its list.
    self->rawIDs_ = self->withEdits();
    self->showRawList(*user);
    self->saveRawList(*user);
  });
}

// ---- upload, 5102

void JQStockMananger::upload(uint64_t userID, uint64_t serial, uint8_t action, std::vector<uint64_t> ids) {
  // Without a handler nothing is sent. The edit stays in edits_ and marked in storage, so a later
  // watchListDownload sends it.
  auto h = handler();
  if (!h) return;
  // The context keeps the action and the IDs because the reply does not repeat the IDs, and
  // uploadAnswered needs them to apply the same change to the server list. It is built before the
  // writer below takes ids by move.
  platform::Value context(platform::Dictionary{{kContextUser, platform::Value(userID)},
                                               {kContextSerial, platform::Value(serial)},
                                               {kContextAction, platform::Value(action)},
                                               {kContextIDs, idsValue(ids)}});
  h->writeCommand(
      JQQuoteCommandWatchListUpload, false, std::move(context),
      [action, ids = std::move(ids)](util_byteios_net& w) {
        // The body is two single bytes, a u32 count and 8 bytes for each ID, so three IDs take 30
        // bytes.
        w.write_be(uint8_t{1}).write_be(action).write_be(static_cast<uint32_t>(ids.size()));
        for (uint64_t ID : ids) w.write_be(ID);
      },
      nullptr);
}

void JQStockMananger::watchListUploadDecode(jw_packer& packer) {
  platform::Value context;
  if (auto h = handler()) {
    auto& commands = h->commands();
    if (auto it = commands.find(packer.incoming_head().serial); it != commands.end()) {
      context = std::move(it->second);
      commands.erase(it);
    }
  }
  auto& r = packer.reader();
  uint8_t result = 0, action = 0, reachMax = 0;
  if (!r.read_be(result).read_be(action).read_be(reachMax).ok()) {
    // Unread, it acknowledges nothing: the edit stays marked.
    LOG_WARN("watchListUploadDecode: reply cut short");
    return;
  }
  if (result != 0) LOG_ERROR("Fail to upload watch list, Error: {} Action: {} Reach Max: {}", result, action, reachMax);
  // A reply without a stored request cannot be tied to an edit, so it acknowledges none.
  if (context.isNull()) return;
  std::weak_ptr<JQStockMananger> weak = weak_from_this();
  performBlockInMainThread([weak, context = std::move(context), result] {
    if (auto self = weak.lock()) self->uploadAnswered(context, result);
  });
}

void JQStockMananger::uploadAnswered(const platform::Value& context, uint8_t result) {
  const auto* c = context.asDictionary();
  auto user = loggedInUser(data_.get());
  if (!c || !user) return;
  const auto userID = c->getUInt64(kContextUser);
  const auto serial = c->getUInt64(kContextSerial);
  const auto action = c->getInteger<uint8_t>(kContextAction);
  const auto* list = c->find(kContextIDs) ? c->find(kContextIDs)->asList() : nullptr;
  // These are tests for absence, not for zero: serial 0 is valid and belongs to the edit restored
  // from storage. An answer for another user is dropped, since the edits held now are not that
  // user's.
  if (!userID || !serial || !action || !list || *userID != user->userID()) return;
  syncWithUser(*user);
  // Refused: the list keeps the edit and its mark, and the next login sends it again.
  if (result != 0) return;
  std::vector<uint64_t> ids;
  ids.reserve(list->size());
  for (const auto& v : *list)
    if (auto ID = v.asUInt64()) ids.push_back(*ID);
  // The server has accepted the change, so its list takes it over before the edit is removed;
  // withEdits would otherwise lose the change on the next push.
  serverIDs_ = applied(std::move(serverIDs_), *action, ids);
  // With edits 4, 5 and 6 pending, the answer to a whole list sent as 5 clears 4 and 5 and keeps
  // 6. The answer to a single removal sent as 6 clears only 6, as the others may still be on their
  // way.
  const bool whole = *action == kActionReplace;
  const bool wasUnsent = !edits_.empty();
  // A whole list holds every edit made before it.
  std::erase_if(edits_, [&](const Edit& e) { return whole ? e.serial <= *serial : e.serial == *serial; });
  // Saving again clears the stored unsent mark. While other edits are pending the mark has to
  // stay, so there is nothing to store.
  if (wasUnsent && edits_.empty()) saveRawList(*user);
  publish();
}

// The caller must have put the change into rawIDs_ already, because that list is what gets stored
// and published here. For a replace, ids is the whole raw list; otherwise it holds just the
// changed IDs.
void JQStockMananger::edited(JQUserData& user, uint8_t action, std::vector<uint64_t> ids) {
  const uint64_t serial = ++lastSerial_;
  // A list without a user ID is never the server's to have.
  if (user.userID() != 0) edits_.push_back({serial, action, ids});
  // Stored at the tap with its mark: the edit outlives a kill, and the next
  // login sends it even when this upload never gets through.
  saveRawList(user);
  upload(user.userID(), serial, action, std::move(ids));
}

void JQStockMananger::watchListUploadWitchAction(int action, const Stocks& stocks) {
  auto user = loggedInUser(data_.get());
  if (!user) return;
  syncWithUser(*user);
  const auto ids = idsOf(stocks);
  // A replace passes the complete shown list, so the hidden IDs are merged back in before the
  // upload; sending only the shown stocks would delete the hidden ones on the server. For other
  // actions the stocks are just the changed ones, and only the raw list is updated here.
  if (action == kActionReplace) {
    user->setWatchStocks(stocks);
    rawIDs_ = replaceShown(rawIDs_, shownIDs_, ids);
    shownIDs_ = ids;
    edited(*user, kActionReplace, rawIDs_);
    return;
  }
  rawIDs_ = applied(std::move(rawIDs_), static_cast<uint8_t>(action), ids);
  edited(*user, static_cast<uint8_t>(action), ids);
}

// ---- toggle

void JQStockMananger::watchListToggle(const std::shared_ptr<JQStock>& stock) {
  auto user = loggedInUser(data_.get());
  if (!stock || !user) return;
  syncWithUser(*user);
  const uint64_t ID = stock->ID();
  Stocks list = user->watchStocks();
  // Matched by ID, not by pointer, so another object for the same stock still counts as watched.
  const auto it = std::find_if(list.begin(), list.end(), [ID](const auto& s) { return s && s->ID() == ID; });
  if (it != list.end()) {
    list.erase(it);
    user->setWatchStocks(list);
    shownIDs_ = idsOf(list);
    erase(rawIDs_, ID);
    edited(*user, kActionRemove, {ID});
    return;
  }
  // Checked after the removal branch, so a stock of this type cannot be added but can still be
  // taken off the list.
  if (stock->stockType() == 7) return;
  list.insert(list.begin(), stock);
  // The ID may already be hidden in the raw list, so it is erased before going to the front:
  // toggling 9 on [5, 9, 8] gives [9, 5, 8].
  erase(rawIDs_, ID);
  rawIDs_.insert(rawIDs_.begin(), ID);
  user->setWatchStocks(list);
  shownIDs_ = idsOf(list);
  // Sent as a whole list because kActionAdd appends at the end and would lose the place at the
  // top.
  edited(*user, kActionReplace, rawIDs_);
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
    self->serverIDs_ = applied(std::move(self->serverIDs_), action, ids);
    // Unacknowledged edits reach the server after this change: they stay over it.
    self->rawIDs_ = self->edits_.empty() ? applied(std::move(self->rawIDs_), action, ids) : self->withEdits();
    self->showRawList(*user);
    self->saveRawList(*user);
  });
}

// ---- the raw list

std::vector<uint64_t> JQStockMananger::watchListIDs() {
  // Syncing first picks up a change the screens made directly on the user. Without a login the
  // last list is returned as it stands.
  if (auto user = loggedInUser(data_.get())) syncWithUser(*user);
  return rawIDs_;
}

bool JQStockMananger::hasUnsentEdit() {
  if (auto user = loggedInUser(data_.get())) syncWithUser(*user);
  return !edits_.empty();
}

// Applies one change the way the server list and the raw list both need it. Adding [2, 3] to [1,
// 2] gives [1, 2, 3], a replace keeps the first of any duplicates, and an unknown action changes
// nothing. Repeating a change has no further effect, so withEdits can replay an edit the server
// list already contains.
std::vector<uint64_t> JQStockMananger::applied(std::vector<uint64_t> list, uint8_t action,
                                               const std::vector<uint64_t>& ids) {
  switch (action) {
    case kActionAdd:
      for (uint64_t ID : ids)
        if (!contains(list, ID)) list.push_back(ID);
      break;
    case kActionRemove:
      for (uint64_t ID : ids) erase(list, ID);
      break;
    case kActionReplace:
      list.clear();
      for (uint64_t ID : ids)
        if (!contains(list, ID)) list.push_back(ID);
      break;
    default: break;
  }
  return list;
}

std::vector<uint64_t> JQStockMananger::withEdits() const {
  auto list = serverIDs_;
  // Oldest first: a replace discards what came before it, so another order would give another
  // list.
  for (const auto& e : edits_) list = applied(std::move(list), e.action, e.ids);
  return list;
}

void JQStockMananger::publish() {
  // Has to follow any change to the raw list or the edits, as watchListDownload sees nothing else
  // of them.
  std::lock_guard lock(mutex_);
  outbox_ = {rawUserID_, rawLoaded_, !edits_.empty(), lastSerial_, rawIDs_};
}

void JQStockMananger::syncWithUser(JQUserData& user) {
  const uint64_t userID = user.userID();
  bool changed = false;
  // Runs on first use and after a change of user. Lists and edits of the previous user are dropped
  // here, which keeps them from being uploaded for the new one.
  if (!rawLoaded_ || rawUserID_ != userID) {
    rawUserID_ = userID;
    rawLoaded_ = true;
    rawIDs_ = userID ? data_->watchListIDsForUserID(userID) : std::vector<uint64_t>{};
    // Until the server answers, the stored list stands in for its list.
    serverIDs_ = rawIDs_;
    edits_.clear();
    // An edit an earlier run could not send: the stored list stands for it.
    if (userID && data_->watchListUnsent(userID)) edits_.push_back({0, kActionReplace, rawIDs_});
    shownIDs_.clear();
    auto* data = data_.get();
    for (uint64_t ID : rawIDs_)
      if (data->stockByID(ID)) shownIDs_.push_back(ID);
    changed = true;
  }
  // The screens may have set the user's list themselves.
  const auto current = idsOf(user.watchStocks());
  // Merges a change the screens made into the raw list without creating an edit, so on its own it
  // is neither uploaded nor marked unsent.
  if (current != shownIDs_) {
    rawIDs_ = replaceShown(rawIDs_, shownIDs_, current);
    shownIDs_ = current;
    changed = true;
  }
  if (changed) publish();
}

void JQStockMananger::showRawList(JQUserData& user) {
  auto* data = data_.get();
  Stocks list;
  list.reserve(rawIDs_.size());
  for (uint64_t ID : rawIDs_)
    if (auto stock = data->stockByID(ID)) list.push_back(std::move(stock));
  // Must be read before the list is moved into the user. Keeping shownIDs_ equal to the user's
  // stocks also stops the next syncWithUser from taking this update for a change by the screens.
  shownIDs_ = idsOf(list);
  user.setWatchStocks(std::move(list));
}

void JQStockMananger::stockListUpdated() {
  auto user = loggedInUser(data_.get());
  if (!user || !rawLoaded_) return;
  syncWithUser(*user);
  auto* data = data_.get();
  // When the table learns ID 9, a raw list [1, 9, 2] shown as [1, 2] now yields [1, 9, 2] and is
  // shown again. If nothing changed, the user's list is not set.
  std::vector<uint64_t> known;
  for (uint64_t ID : rawIDs_)
    if (data->stockByID(ID)) known.push_back(ID);
  if (known != shownIDs_) showRawList(*user);
}

bool JQStockMananger::saveRawList(JQUserData& user) {
  publish();
  // The user's saveWatchStocks, given the whole list: IDs the stock table
  // does not know yet stay stored, and the mark goes with them.
  return user.saveWatchStocks(rawIDs_, !edits_.empty());
}

// ---- recently ordered stocks

void JQStockMananger::insertHKHistoryStock(const std::shared_ptr<JQStock>& stock) { insertHistoryStock(stock, false); }

void JQStockMananger::insertUSHistoryStock(const std::shared_ptr<JQStock>& stock) { insertHistoryStock(stock, true); }

void JQStockMananger::insertHistoryStock(const std::shared_ptr<JQStock>& stock, bool us) {
  auto user = loggedInUser(data_.get());
  if (!stock || !user) return;
  const auto& current = us ? user->usHistoryStocks() : user->hkHistoryStocks();
  // The same object already at the front needs no new write or upload. Another object with the
  // same ID goes on and replaces the old one below.
  if (current && !current->empty() && current->front() == stock) return;
  Stocks list = current ? *current : Stocks{};
  const uint64_t ID = stock->ID();
  // Null entries go too, since the loop below dereferences each stock that is left.
  list.erase(std::remove_if(list.begin(), list.end(), [ID](const auto& s) { return !s || s->ID() == ID; }), list.end());
  list.insert(list.begin(), stock);
  if (list.size() > kHistoryLength) list.resize(kHistoryLength);
  if (us) user->setUsHistoryStocks(list);
  else user->setHkHistoryStocks(list);

  const uint16_t base = us ? kUSHistoryKey : kHKHistoryKey;
  std::map<uint16_t, platform::Value> settings;
  for (size_t i = 0; i < list.size(); ++i) {
    // Each position has its own key, counted up from the base, so the HK and US bases must lie at
    // least kHistoryLength apart. All positions are written because an insert at the front can
    // shift every one of them.
    const auto key = static_cast<uint16_t>(base + i);
    JQUserDefaults::setObjectForUserKey(nlohmann::json(list[i]->code()), user->userID(), key);
    settings.emplace(key, platform::Value(list[i]->code()));
  }
  platform::UserDefaults::standardUserDefaults().synchronize();

  // Copied under the mutex and called without it, so the uploader may call back into the manager.
  SettingsUploader uploader;
  {
    std::lock_guard lock(mutex_);
    uploader = uploader_;
  }
  if (uploader) uploader(std::move(settings));
}
