/*
 * Speaks the quote server's protocol: it logs in, subscribes stocks, and decodes incoming frames
 * by command number. Observers reach `book_` on the main queue, which asks for subscriptions
 * through `batcher_`; the batches come back to `subscribeStocks()`, which records them in
 * `allSubscribedStocks_` and writes the requests. Pushes look stocks up in that same table and
 * hand their changes to the main queue. The table and the serial number have no lock and belong to
 * the handler's queue, while the services and manager pointers are guarded by `servicesMutex_`. A
 * successful login sends the whole table again, so subscriptions outlive a reconnect.
 */
#include "engine/quote/JQQuoteHandler.h"

#include "engine/core/JQAppData.h"
#include "engine/core/JQCommands.h"
#include "engine/core/JQHandicapData.h"
#include "engine/core/JQIssuerBroker.h"
#include "engine/core/JQSprite.h"
#include "engine/core/JQSubscribeStock.h"
#include "engine/core/JQNetConnectionManager.h"
#include "engine/core/JQUserData.h"
#include "engine/quote/JQPriceNoticeManager.h"
#include "engine/quote/JQStockMananger.h"
#include "engine/quote/QuotePushDecoder.h"
#include "engine/quote/SubscribeRequest.h"
#include "engine/wire/clt_key_store.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/MainQueue.h"
#include "platform/UserDefaults.h"

#include <limits>

namespace {

// The largest 64-bit value, given to a holder as its next key when its tickers are emptied, so no
// position in the discarded list survives.
constexpr uint64_t kNoTickerKey = std::numeric_limits<uint64_t>::max();

// Folds "no app data" and "no user" into one null result, so callers need a single check.
std::shared_ptr<JQUserData> currentUser(const JQAppData* data) { return data ? data->user() : nullptr; }

}  // namespace

// ---- life

JQQuoteHandler::JQQuoteHandler(std::shared_ptr<platform::SerialQueue> queue, std::shared_ptr<JQAppData> data)
    : JQBaseHandler(std::move(queue), std::move(data)),
      book_({[this](const std::shared_ptr<JQSubscribeStock>& stock) { subscribeStock(stock); },
             [this](const std::shared_ptr<JQStock>& stock) {
               // The service is looked up at each call, not at construction, so one installed or
               // replaced later is picked up; with none set, the request is dropped.
               if (auto fetch = services().getTickersForStock) fetch(stock);
             },
             [this](const std::shared_ptr<JQStock>& stock) {
               if (const auto& data = appData()) data->cacheStock(stock, false);
             }}),
      batcher_([this](SubscribeBatcher::Stocks stocks) { subscribeStocks(std::move(stocks), true); }) {
  setName("quote");
}

JQQuoteHandler::~JQQuoteHandler() = default;

// Use this rather than the constructor: the timer leads to `subscribeStocks()`, which needs
// `weak_from_this()`, and that is empty until a `shared_ptr` owns the object.
std::shared_ptr<JQQuoteHandler> JQQuoteHandler::create(std::shared_ptr<platform::SerialQueue> queue,
                                                       std::shared_ptr<JQAppData> data) {
  auto handler = std::make_shared<JQQuoteHandler>(std::move(queue), std::move(data));
  // The timer dies with the handler.
  handler->batcher_.start(platform::mainQueue());
  return handler;
}

void JQQuoteHandler::setServices(JQQuoteHandlerServices services) {
  std::lock_guard<std::mutex> lock(servicesMutex_);
  services_ = std::move(services);
}

// `change` runs with `servicesMutex_` held, and the mutex is not recursive: calling `services()`,
// `stockManager()` or another setter from inside it would deadlock. Unlike `setServices()`, it can
// alter one callback and leave the others alone.
void JQQuoteHandler::updateServices(const std::function<void(JQQuoteHandlerServices&)>& change) {
  std::lock_guard<std::mutex> lock(servicesMutex_);
  change(services_);
}

// Held weakly, so the handler does not keep the manager alive.
void JQQuoteHandler::setStockManager(std::weak_ptr<JQStockMananger> manager) {
  std::lock_guard<std::mutex> lock(servicesMutex_);
  stockManager_ = std::move(manager);
}

// Gives a strong pointer, so the manager cannot go away while the caller uses it, or null once it
// is gone. Callers must test the result.
std::shared_ptr<JQStockMananger> JQQuoteHandler::stockManager() const {
  std::lock_guard<std::mutex> lock(servicesMutex_);
  return stockManager_.lock();
}

void JQQuoteHandler::setPriceNoticeMananger(std::weak_ptr<JQPriceNoticeManager> manager) {
  std::lock_guard<std::mutex> lock(servicesMutex_);
  priceNoticeMananger_ = std::move(manager);
}

std::shared_ptr<JQPriceNoticeManager> JQQuoteHandler::priceNoticeMananger() const {
  std::lock_guard<std::mutex> lock(servicesMutex_);
  return priceNoticeMananger_.lock();
}

// Returns a copy so that callbacks run after the lock is released; a callback may then call back
// into the setters without deadlock.
JQQuoteHandlerServices JQQuoteHandler::services() const {
  std::lock_guard<std::mutex> lock(servicesMutex_);
  return services_;
}

// Runs the block at once when already on the main queue and posts it otherwise, so a caller on
// another queue must not assume it has finished on return.
void JQQuoteHandler::runOnMain(std::function<void()> block) {
  auto main = platform::mainQueue();
  if (main->isCurrent()) {
    block();
  } else {
    main->async(std::move(block));
  }
}

// Handler's queue.
void JQQuoteHandler::writeRequest(uint16_t command, const std::vector<uint8_t>& body) {
  auto packer = makePacker();
  packer->init_buffers(jw_packer::kRequestCapacity, 0);
  // Read, increment and store are separate steps, which is why this stays on one queue: two
  // threads could both read 41 and both send 42.
  const uint32_t serial = serialNumber() + 1;
  setSerialNumber(serial);
  packer->outgoing_head().serial = serial;
  packer->outgoing_head().command = command;
  packer->writer().write(body.data(), static_cast<uint32_t>(body.size()));
  writePacker(*packer);
}

// ---- session

void JQQuoteHandler::login() {
  // Done before the login request is queued, so that only what is issued from here on counts for
  // the new connection.
  dropCommandsOfEarlierConnections();
  tickerRequestDeadlines_.clear();  // their replies went with the connection
  std::weak_ptr<JQBaseHandler> weak = weak_from_this();
  dispatchQueue()->async([weak] {
    auto self = std::static_pointer_cast<JQQuoteHandler>(weak.lock());
    if (!self) return;
    const auto user = currentUser(self->appData().get());
    // Without a user both identifiers go out as 0; the request is still sent.
    const uint64_t userID = user ? user->userID() : 0;
    const uint64_t sessionID = user ? user->sessionID() : 0;
    // 28 bytes: 8 for the user ID, 8 for the session ID, 4 zero bytes, then the user ID again in
    // 8.
    auto w = util_byteios_net::growable(28);
    w.write_be(userID).write_be(sessionID).write_be(uint32_t{0}).write_be(userID);
    self->writeRequest(JQQuoteCommandLogin, std::vector<uint8_t>(w.data(), w.data() + w.write_position()));
  });
  // Avoids reporting the same status twice when the connection is already marked as logging in.
  if (connectionStatus() != JQHandlerConnectionStatusLoggingIn) reportStatus(JQHandlerConnectionStatusLoggingIn, nullptr);
}

// The first byte selects the layout of the rest: 0 is success, 1 a redirect, 2 a busy server, 0xFF
// a refusal with a message. `status` starts as LoginError, so a branch that cannot read its fields
// only has to set `error`. All branches meet at the single `reportStatus()` at the end.
void JQQuoteHandler::loginDecode(jw_packer& packer) {
  auto& r = packer.reader();
  uint8_t result = 0;
  r.read_be(result);
  int status = JQHandlerConnectionStatusLoginError;
  platform::ErrorPtr error;
  const std::string n = name();

  if (!r.ok()) {
    error = platform::makeError(errorDomain(), 2, "登录错误", "登录解包错误");
  } else if (result == 0) {
    clt_key key{};
    uint16_t keyInterval = 0, aliveInterval = 0;
    uint32_t token = 0;
    uint8_t serverState = 0;
    // 25 bytes follow the result byte: 16 of key, 2 + 2 of intervals, 4 of token and 1 of server
    // state. One `ok()` test after the chain covers them all.
    r.read(key.data(), 16).read_be(keyInterval).read_be(aliveInterval).read_be(token).read_be(serverState);
    if (!r.ok()) {
      // Nothing of a short reply is taken, the key least of all.
      error = platform::makeError(errorDomain(), 2, "登录错误", "登录解包错误");
    } else {
      // Installed before `userDidLogined()` below, whose requests belong to the new session.
      set_quote_session_key(key.data());
      double now = 0;
      if (auto* data = appData().get(); data && data->serverTime())
        now = *data->serverTime();
      else now = platform::clock()->secondsSince1970();
      // Must be set before `userDidLogined()`, which passes it to the time table service. Zero or
      // negative times become 0, because converting a negative double to an unsigned integer is
      // undefined.
      setDidLoginTime(now <= 0 ? 0u : static_cast<uint32_t>(now));

      // The table belongs to this queue and the reset runs on the main queue, so the reset gets
      // its own list of strong pointers instead of reading the map there.
      std::vector<std::shared_ptr<JQSubscribeStock>> snapshot;
      snapshot.reserve(allSubscribedStocks_.size());
      for (const auto& [id, stock] : allSubscribedStocks_) snapshot.push_back(stock);
      if (serverState > JQQuoteServerStateDelayed)
        LOG_WARN("[{}] login reply names quote server state {}; kept as unknown kind", n, serverState);
      // Posted ahead of the block that `userDidLogined()` sends to the main queue, so the holders
      // are reset before that block runs. An unknown server state is passed on as it came.
      resetHoldersForServerState(std::move(snapshot), static_cast<JQQuoteServerState>(serverState));

      setKeyInterval(keyInterval);
      setAliveInterval(aliveInterval);
      if (shouldLogConnectionStatus())
        LOG_WARN("[{}] 登录成功 {} {}  quote server state: {}", n, aliveInterval, keyInterval,
                 serverState == 2 ? "Delay" : "Realtime");
      setSecurityToken(token);
      if (auto download = services().watchListDownload) download();
      userDidLogined();
      status = JQHandlerConnectionStatusLoginSuccess;
    }
  } else if (result == 1) {
    std::string host;
    uint16_t port = 0;
    r.read_str8(host).read_be(port);
    if (r.ok()) {
      // Host and port are stored only when both were read, so a cut-off reply cannot leave a new
      // host paired with an old port.
      setRedirectedServer(host);
      setRedirectedPort(port);
      status = JQHandlerConnectionStatusRedirect;
    } else {
      error = platform::makeError(errorDomain(), 1, "登录错误", "登录解包错误");
    }
  } else if (result == 2) {
    // The delay only goes into the error text; no reconnect is scheduled here.
    uint16_t delay = 0;
    r.read_be(delay);
    status = JQHandlerConnectionStatusServerBusy;
    error = platform::makeError(errorDomain(), 101, "服务器繁忙",
                                fmt::format("[{}] 服务器繁忙，需要延时{}秒后再连接。", n, delay));
  } else if (result == 0xFF) {
    std::string message;
    r.read_str16(message);
    status = JQHandlerConnectionStatusLoginFailed;
    // An unreadable message still counts as a refused login: the reason is then empty and the
    // description shows "(null)".
    error = platform::makeError(errorDomain(), 100, r.ok() ? message : std::string(),
                                fmt::format("[{}] 登录失败，原因：{}", n, r.ok() ? message : "(null)"));
  } else {
    error = platform::makeError(errorDomain(), 103, "登录错误，未知登录结果", fmt::format("未知登录返回结果:{}", result));
  }

  // Success and redirect carry no error and so skip these lines.
  if (error && shouldLogConnectionStatus()) {
    LOG_WARN("{} error code:{}", error->localizedFailureReason, error->code);
    LOG_WARN("{} error code:{}", error->localizedDescription, error->code);
  }
  reportStatus(status, error);
}

// Main queue: the holders of a changed server state hold data of the other
// kind (real-time or delayed), so they are emptied before the user's state
// changes and any observer of it sees fresh holders.
void JQQuoteHandler::resetHoldersForServerState(std::vector<std::shared_ptr<JQSubscribeStock>> stocks,
                                                JQQuoteServerState state) {
  std::weak_ptr<JQBaseHandler> weak = weak_from_this();
  platform::mainQueue()->async([weak, stocks = std::move(stocks), state] {
    auto self = std::static_pointer_cast<JQQuoteHandler>(weak.lock());
    auto user = self ? currentUser(self->appData().get()) : nullptr;
    // An unchanged state leaves the holders alone, so a plain reconnect to the same kind of server
    // keeps the data on display.
    if (!self || !user || user->quoteServerState() == state) return;
    const auto fetch = self->services().getTickersForStock;
    for (const auto& stock : stocks) {
      stock->setSimple(nullptr);
      // Only parts that were already filled get a fresh empty object; a part that was null stays
      // null.
      if (stock->spriteData()) stock->setSpriteData(std::make_shared<JQHandicapData<JQSprite>>());
      if (stock->tickers()) {
        stock->setTickers(JQStock::Tickers{});
        // The old key pointed into the list just emptied, so it is cleared before the fetch below
        // asks for tickers again.
        stock->setTickerNextKey(kNoTickerKey);
        if (fetch) fetch(stock);
      }
      if (stock->issuerData()) stock->setIssuerData(std::make_shared<JQHandicapData<JQIssuerBroker>>());
    }
    // Kept last: the early return above compares against this value, and its observers must find
    // the holders already emptied.
    user->setQuoteServerState(state);
  });
}

// Work that follows each login: asks for the global information, updates the time table, and
// subscribes everything in the table again. It may be called from any queue, since it moves itself
// to the handler's queue first.
void JQQuoteHandler::userDidLogined() {
  if (!dispatchQueue()->isCurrent()) {
    // Called by the trade session from its queue: the table belongs here.
    std::weak_ptr<JQBaseHandler> weak = weak_from_this();
    dispatchQueue()->async([weak] {
      if (auto self = std::static_pointer_cast<JQQuoteHandler>(weak.lock())) self->userDidLogined();
    });
    return;
  }
  globalInfoGet();
  // The empty second argument means that only the login time is known so far; `globalInfoItem()`
  // calls the same service again with the market times once they arrive.
  if (auto update = services().updateTimeTableTrade) update(didLoginTime(), std::nullopt);
  std::vector<std::shared_ptr<JQSubscribeStock>> all;
  all.reserve(allSubscribedStocks_.size());
  for (const auto& [id, stock] : allSubscribedStocks_) all.push_back(stock);
  // `false` because the list came from the table itself, so there is nothing to record. Each mask
  // is read when the queued block runs, not here.
  subscribeStocks(std::move(all), false);
  // The quote state is the user's, read where it changes.
  std::weak_ptr<JQBaseHandler> weak = weak_from_this();
  platform::mainQueue()->async([weak] {
    auto self = std::static_pointer_cast<JQQuoteHandler>(weak.lock());
    auto user = self ? currentUser(self->appData().get()) : nullptr;
    if (!self || !user) return;
    const int state = user->quoteState();
    if (state == JQUserData::kQuoteStateDelayedWithClicks || state == JQUserData::kQuoteStateUnknown) {
      if (auto clicks = self->services().getClickPriceInfo) clicks();
    }
  });
}

void JQQuoteHandler::socketDidDisconnect(const platform::ErrorPtr& error) {
  // A page asked on the lost connection will not come: the next pull asks again.
  tickerRequestDeadlines_.clear();
  // Runs after the deadlines are cleared, so anything the base class sets off already sees an
  // empty table.
  JQBaseHandler::socketDidDisconnect(error);
}

void JQQuoteHandler::keepAlive() { writeCommand(JQQuoteCommandKeepAlive, true, platform::Value(), nullptr, nullptr); }

// The arrival of the reply is the signal; its one byte is read past and ignored.
void JQQuoteHandler::keepAliveDecode(jw_packer& packer) {
  setKeepAliveReceived(true);
  uint8_t unused = 0;
  packer.reader().read_be(unused);
}

void JQQuoteHandler::keyUpdate() { writeCommand(JQQuoteCommandKeyUpdate, true, platform::Value(), nullptr, nullptr); }

void JQQuoteHandler::keyUpdateDecode(jw_packer& packer) {
  auto& r = packer.reader();
  // Starts as a failure value, so 0 can only come from the reply.
  uint8_t result = 0xFF;
  if (!r.read_be(result).ok() || result != 0) return;
  setKeyUpdateReceived(true);
  clt_key key{};
  // The key is replaced only when all 16 bytes were read; after a short reply the previous one
  // stays in use.
  if (r.read(key.data(), 16).ok()) set_quote_session_key(key.data());
}

// Consumes the message without using it: two single bytes, a 4-byte length, then that many bytes,
// skipped only if the header was read whole.
void JQQuoteHandler::messageDecode(jw_packer& packer) {
  auto& r = packer.reader();
  uint8_t a = 0, b = 0;
  uint32_t length = 0;
  r.read_be(a).read_be(b).read_be(length);
  if (r.ok()) r.skip(length);
}

// Routes a frame by its command: first to this class's own decoders, then to the watch-list or
// price-notice manager, and last to a decoder found by `commandDecoder()`. Command 0 is dropped
// silently.
void JQQuoteHandler::decodePacker(jw_packer& packer) {
  const uint16_t command = packer.incoming_head().command;
  switch (command) {
    case 0: return;
    case JQQuoteCommandMessage: messageDecode(packer); return;
    case JQQuoteCommandLogin: loginDecode(packer); return;
    case JQQuoteCommandKeepAlive: keepAliveDecode(packer); return;
    case JQQuoteCommandKeyUpdate: keyUpdateDecode(packer); return;
    case JQQuoteCommandSubscribe: subscribeDecode(packer); return;
    case JQQuoteCommandSubscribePush: subscribePushDecode(packer); return;
    case JQQuoteCommandGlobalInfoPush: globalInfoDecode(packer, true); return;
    case JQQuoteCommandGlobalInfo: globalInfoDecode(packer, false); return;
    case JQQuoteCommandSortedListData: getSortedListDataForStockDecode(packer); return;
    case JQQuoteCommandTickers: getTickersDecode(packer); return;
    case JQQuoteCommandClickPriceInfo: getClickPriceInfoDecode(packer); return;
    case JQQuoteCommandClickPriceOfStockID: getClickPriceOfStockIDDecode(packer); return;
    case JQQuoteCommandSecurityWarrants: infoSecurityWarrantDecode(packer); return;
    case JQQuoteCommandTradeDayList: getTradeDayListDecode(packer); return;
    case JQQuoteCommandStockInfoList: getStockInfoListDecode(packer); return;
    case JQQuoteCommandPlateList: getPlateListDecode(packer); return;
    case JQQuoteCommandWatchListDownload:
    case JQQuoteCommandWatchListUpload:
    case JQQuoteCommandWatchListPush:
      // The strong pointer lives through the whole branch, so the manager cannot be destroyed in
      // the middle of decoding.
      if (auto manager = stockManager()) {
        if (command == JQQuoteCommandWatchListDownload)
          manager->watchlistDownloadDecode(packer);
        else if (command == JQQuoteCommandWatchListUpload)
          manager->watchListUploadDecode(packer);
        else manager->watchListPushDecode(packer);
      } else {
        LOG_WARN("handler {} command {} dropped: no stock manager", name(), command);
      }
      return;
    case JQQuoteCommandPriceNotices:
    case JQQuoteCommandPriceNoticeSet:
    case JQQuoteCommandPriceNoticeChanged:
    case JQQuoteCommandPriceNoticePush:
      if (auto manager = priceNoticeMananger()) {
        if (command == JQQuoteCommandPriceNotices)
          manager->fetchPriceNoticesDecode(packer);
        else if (command == JQQuoteCommandPriceNoticeSet)
          manager->setPriceNoticeDecode(packer);
        else if (command == JQQuoteCommandPriceNoticeChanged)
          manager->priceNoticeChangedDecode(packer);
        else manager->priceNoticePushDecode(packer);
      } else {
        LOG_WARN("handler {} command {} dropped: no price-notice manager", name(), command);
      }
      return;
    default: break;
  }
  // Reached only by commands without a case above, so a decoder registered for one of those
  // numbers would not be called.
  if (auto decoder = commandDecoder(command)) {
    decoder(packer);
    return;
  }
  LOG_WARN("handler {} command {} not handdled", name(), command);
}

// ---- subscription

void JQQuoteHandler::observerAdded(const std::shared_ptr<JQSubscribeStock>& stock, const void* observer,
                                   const std::string& keyPath) {
  // `book_` is changed on the main queue only. The block holds the stock strongly but the handler
  // weakly, so a pending change is dropped once the handler is gone.
  std::weak_ptr<JQBaseHandler> weak = weak_from_this();
  runOnMain([weak, stock, observer, keyPath] {
    if (auto self = std::static_pointer_cast<JQQuoteHandler>(weak.lock())) self->book_.observerAdded(stock, observer, keyPath);
  });
}

void JQQuoteHandler::observerRemoved(const std::shared_ptr<JQSubscribeStock>& stock, const void* observer,
                                     const std::string& keyPath) {
  std::weak_ptr<JQBaseHandler> weak = weak_from_this();
  runOnMain([weak, stock, observer, keyPath] {
    if (auto self = std::static_pointer_cast<JQQuoteHandler>(weak.lock()))
      self->book_.observerRemoved(stock, observer, keyPath);
  });
}

// Also the callback that `book_` uses. Nothing is sent here: the batcher collects the stock and
// later passes its batch to `subscribeStocks()` with `updateCurrentStocks` set.
void JQQuoteHandler::subscribeStock(const std::shared_ptr<JQSubscribeStock>& stock) { batcher_.subscribeStock(stock); }

void JQQuoteHandler::onTimerFire() { batcher_.onTimerFire(); }

void JQQuoteHandler::subscribeFlush() { batcher_.subscribeFlush(); }

// Sends the current masks of the given stocks. `updateCurrentStocks` is true for changes coming
// from the batcher, which must be recorded, and false when the table is merely sent again after a
// login.
void JQQuoteHandler::subscribeStocks(std::vector<std::shared_ptr<JQSubscribeStock>> stocks, bool updateCurrentStocks) {
  if (stocks.empty()) return;
  std::weak_ptr<JQBaseHandler> weak = weak_from_this();
  dispatchQueue()->async([weak, stocks = std::move(stocks), updateCurrentStocks] {
    auto self = std::static_pointer_cast<JQQuoteHandler>(weak.lock());
    if (!self) return;
    std::vector<SubscribeEntry> entries;
    entries.reserve(stocks.size() * 2);
    for (const auto& stock : stocks) {
      // The mask as it is now: several changes within a second travel as one pair.
      const auto mask = static_cast<uint32_t>(stock->subscribeType());
      // A mask of 0 means nothing is subscribed any more, so the stock leaves the table and later
      // pushes for its ID find no holder. The entries below are appended in either case.
      if (updateCurrentStocks) {
        if (mask != 0) self->allSubscribedStocks_[stock->ID()] = stock;
        else self->allSubscribedStocks_.erase(stock->ID());
      }
      appendStockEntries(entries, stock->ID(), mask);
    }
    // The entries may be split over several bodies, and each goes out as its own request with its
    // own serial: after serial 7, three bodies use 8, 9 and 10.
    for (const auto& body : subscribeRequestBodies(entries)) self->writeRequest(JQQuoteCommandSubscribe, body);
  });
}

void JQQuoteHandler::subscribeDecode(jw_packer& packer) {
  uint8_t result = 0;
  uint16_t count = 0;
  auto& r = packer.reader();
  r.read_be(result);
  // The count is read only after result 0, so a refused request is logged with 0 entries. The
  // reply changes no state.
  if (r.ok() && result == 0) r.read_be(count);
  LOG_VERBOSE("[{}] subscribe reply result {} entries {}", name(), result, count);
}

// Either argument may be absent; if they yield no entries, nothing is sent. Brokers are not
// recorded in `allSubscribedStocks_`, so `userDidLogined()` does not repeat them.
void JQQuoteHandler::subscribeBroker(std::optional<int> subscribe, std::optional<int> unsubscribleBroker) {
  auto entries = brokerSubscribeEntries(subscribe, unsubscribleBroker);
  if (entries.empty()) return;
  std::weak_ptr<JQBaseHandler> weak = weak_from_this();
  dispatchQueue()->async([weak, entries = std::move(entries)] {
    auto self = std::static_pointer_cast<JQQuoteHandler>(weak.lock());
    if (!self) return;
    for (const auto& body : subscribeRequestBodies(entries)) self->writeRequest(JQQuoteCommandSubscribe, body);
  });
}

// Reads the table without a lock, so call it on the handler's queue. Null means the stock is not
// subscribed.
std::shared_ptr<JQSubscribeStock> JQQuoteHandler::subscribedStockForID(uint64_t ID) const {
  const auto it = allSubscribedStocks_.find(ID);
  return it == allSubscribedStocks_.end() ? nullptr : it->second;
}

// ---- pushes

void JQQuoteHandler::subscribePushDecode(jw_packer& packer) {
  auto* data = appData().get();
  auto issuers = data ? data->idIssuers() : nullptr;
  // Decoding only gathers changes here, on the handler's side; the holders are written later by
  // `apply()` on the main queue.
  auto result = QuotePushDecoder::decode(
      packer.reader(), [this](uint64_t ID) -> std::shared_ptr<JQStock> { return subscribedStockForID(ID); },
      std::move(issuers), static_cast<const JQBaseHandler*>(this));
  if (result.changes.empty()) return;
  // One block per frame: every change lands in wire order, together.
  platform::mainQueue()->async([changes = std::move(result.changes)]() mutable {
    QuotePushDecoder::apply(changes);
    // Comes after `apply()` because it takes the list over by move; nothing may use the changes
    // afterwards.
    QuotePushDecoder::recycle(std::move(changes));
  });
}

// ---- global information

void JQQuoteHandler::globalInfoGet() {
  auto w = util_byteios_net::growable(6);
  // Three big-endian 16-bit values, so the body is 00 02 00 01 00 03.
  w.write_be(uint16_t{2}).write_be(uint16_t{1}).write_be(uint16_t{3});
  std::vector<uint8_t> body(w.data(), w.data() + w.write_position());
  std::weak_ptr<JQBaseHandler> weak = weak_from_this();
  // The body is built by the caller, but the write must wait for the handler's queue, where the
  // serial number is taken.
  dispatchQueue()->async([weak, body = std::move(body)] {
    if (auto self = std::static_pointer_cast<JQQuoteHandler>(weak.lock()))
      self->writeRequest(JQQuoteCommandGlobalInfo, body);
  });
}

void JQQuoteHandler::globalInfoGetStockList() {
  auto w = util_byteios_net::growable(4);
  // Same kind of request with a shorter body: 00 01 00 01.
  w.write_be(uint16_t{1}).write_be(uint16_t{1});
  std::vector<uint8_t> body(w.data(), w.data() + w.write_position());
  std::weak_ptr<JQBaseHandler> weak = weak_from_this();
  dispatchQueue()->async([weak, body = std::move(body)] {
    if (auto self = std::static_pointer_cast<JQQuoteHandler>(weak.lock()))
      self->writeRequest(JQQuoteCommandGlobalInfo, body);
  });
}

// The body is a 16-bit count, then for each item a 16-bit type, a 16-bit length and the payload.
// The reply and the push share this layout; `push` only reaches the log lines.
void JQQuoteHandler::globalInfoDecode(jw_packer& packer, bool push) {
  auto& r = packer.reader();
  uint16_t count = 0;
  if (!r.read_be(count).ok() || count == 0) return;
  for (unsigned i = 0; i < count; ++i) {
    uint16_t type = 0, length = 0;
    if (!r.read_be(type).read_be(length).ok()) return;
    // With a length of 8 and 5 bytes left, the start of the next item cannot be known, so the rest
    // of the frame is given up. Items already handled keep their effect.
    if (length > r.remaining()) {
      LOG_WARN("globalInfoDecode item type {} length {} runs past the body ({} left)", type, length, r.remaining());
      return;
    }
    // Each item is read within its own length, so an item of unknown type
    // or of another layout never shifts the items after it.
    util_byteios_net item(r.data() + r.read_position(), length);
    // Moves past the item before it is handled, but after `item` has been set up from the current
    // position; swapping these two would make it read the next item's bytes.
    r.skip(length);
    globalInfoItem(static_cast<JQGlobalInfoType>(type), item, push);
  }
}

// Handles one item. A case that finishes returns; one that finds too few bytes breaks out of the
// switch to the shared warning at the end. Inside the loops `break` leaves only the loop, hence
// the second `ok()` test after each.
void JQQuoteHandler::globalInfoItem(JQGlobalInfoType type, util_byteios_net& item, bool push) {
  JQAppData* data = appData().get();
  switch (type) {
    case JQGlobalInfoTypeStockListSequence: {
      uint32_t sequence = 0;
      if (!item.read_be(sequence).ok()) break;
      // A differing sequence is saved and announced, but the app data's own value is not changed
      // here, so the same number arriving again posts the notification again.
      if (sequence != data->stocklistSequence()) {
        auto& defaults = platform::UserDefaults::standardUserDefaults();
        defaults.setInteger(sequence, kJQKeyStockListServerSequence);
        defaults.synchronize();
        postNotificationNameInOperationMainQueue(kJQNotifyShouldCheckToUpdateStockList, nullptr, {});
      }
      return;
    }
    case JQGlobalInfoTypeReserved2: {
      uint32_t unused = 0;
      if (!item.read_be(unused).ok()) break;
      return;
    }
    case JQGlobalInfoTypeMarketState: {
      uint8_t pairs = 0;
      if (!item.read_be(pairs).ok()) break;
      // Pairs are collected first and applied only when all were read. Three pairs need 1 + 3 × 2
      // = 7 bytes; an item of 5 bytes holds only two, so neither is applied.
      std::vector<std::pair<uint8_t, JQMarketState>> states;
      for (unsigned i = 0; i < pairs; ++i) {
        uint8_t market = 0, code = 0;
        if (!item.read_be(market).read_be(code).ok()) break;
        states.emplace_back(market, static_cast<JQMarketState>(code));
      }
      if (!item.ok()) break;
      for (const auto& [market, code] : states) {
        // Market 10 sets the US state and market 1 the other one; other markets are ignored.
        // Comparing first avoids setting, and logging, a state that has not changed.
        if (market == 10 && code != data->usMarketState()) {
          LOG_WARN("usMarketState  market_id {} status_code is {}, isPush {}", market, uint32_t{code}, push ? 1 : 0);
          data->setUsMarketState(code);
        } else if (market == 1 && code != data->marketState()) {
          LOG_WARN("marketState    market_id {} status_code is {}, isPush {}", market, uint32_t{code}, push ? 1 : 0);
          data->setMarketState(code);
        }
      }
      return;
    }
    case JQGlobalInfoTypeReserved4: {
      uint64_t a = 0;
      uint32_t b = 0;
      if (!item.read_be(a).read_be(b).ok()) break;
      return;
    }
    case JQGlobalInfoTypeMarketTimeInfo: {
      uint8_t pairs = 0;
      if (!item.read_be(pairs).ok()) break;
      std::map<std::string, uint64_t> info;
      for (unsigned i = 0; i < pairs; ++i) {
        uint8_t market = 0;
        uint32_t value = 0;
        if (!item.read_be(market).read_be(value).ok()) break;
        // Keyed by the market number as decimal text, so market 10 becomes "10". If a market
        // appears twice, the later value wins.
        info[std::to_string(market)] = value;
      }
      if (!item.ok()) break;
      if (auto update = services().updateTimeTableTrade) update(didLoginTime(), info);
      return;
    }
    case JQGlobalInfoTypeClickRefreshInfo: {
      uint32_t lastClick = 0;
      uint16_t total = 0, left = 0;
      item.read_be(lastClick).read_be(total).read_be(left);
      if (!item.ok()) {
        LOG_WARN("点击报价服务 解包失败。");
        // Returns instead of breaking because this case has already logged its own warning.
        return;
      }
      LOG_WARN("leftClickNumber is {} total count {}", left, total);
      if (auto user = data->user()) {
        user->setRefreshPriceLastClickTime(lastClick);
        user->setRefreshPriceTotalClickCount(total);
        user->setRefreshPriceLeftClickCount(left);
      }
      // Posted even when there is no user to store the counts in, so listeners still learn that
      // the refresh information has arrived.
      postNotificationNameInOperationMainQueue(kJQNotifyQuoteClickRefreshInfoFinish, nullptr, {});
      return;
    }
    default:
      // An unknown type is not treated as an error: the caller has already stepped over its bytes,
      // so the next item is read normally.
      LOG_VERBOSE("globalInfoDecode skips item type {} of {} bytes", uint32_t{type}, item.size());
      return;
  }
  // Only the cases that broke out of the switch get here.
  LOG_WARN("globalInfoDecode item type {} of {} bytes is shorter than its layout; skipped", uint32_t{type},
           item.size());
}
