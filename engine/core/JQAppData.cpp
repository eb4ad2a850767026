#include "engine/core/JQAppData.h"

#include "engine/core/JQUserData.h"
#include "engine/core/NSPathEx.h"
#include "platform/MainQueue.h"

#include <atomic>
#include <cstdlib>
#include <mutex>

namespace {

std::atomic<JQAppData*> gInstance{nullptr};

}  // namespace

// --- creation ---

JQAppData* JQAppData::shareInstance() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Lives for the process; the exit hook closes its database.
    auto* instance = new JQAppData();
    gInstance.store(instance);
    instance->init();
    std::atexit([] {
      if (JQAppData* data = gInstance.load()) data->closeDatabase();
    });
  });
  return gInstance.load();
}

JQAppData* JQAppData::existingInstance() { return gInstance.load(); }

void JQAppData::init() {
  deviceFacts_.init();

  store_.initDatabase();
  setMarketState(JQMarketStateNotOpen);
  setUsMarketState(JQMarketStateNotOpen);

  // The clock's first tick runs now, on the creating thread.
  tickServerClock();
  clock_.start([this] { tickServerClock(); });

  serverTables_.loadStored(NSPathEx::docPath());
}

// --- server clock ---

void JQAppData::setServerTime(std::optional<double> unixSeconds) {
  if (!clock_.setServerTime(unixSeconds)) return;
  willChangeValueForKey(kServerTimeKey);
  didChangeValueForKey(kServerTimeKey);
}

void JQAppData::tickServerClock() {
  if (clock_.advance()) {
    willChangeValueForKey(kServerTimeKey);
    didChangeValueForKey(kServerTimeKey);
  }
  updateTrialLeftTime();
}

void JQAppData::updateTrialLeftTime() {
  auto current = user();
  if (!current || current->quoteState() != 10) return;
  const auto now = serverTime();
  const auto end = current->quoteEndDate();
  const double left = (now && end) ? *end - *now : 0.0;
  current->setQuoteTrailLeftTime(trialLeftTimeText(left));
}

// --- market states ---

void JQAppData::onMain(std::function<void()> task) {
  auto main = platform::mainQueue();
  if (main->isCurrent()) {
    task();
  } else {
    main->async(std::move(task));
  }
}

void JQAppData::announceOnMain(std::string key) {
  onMain([this, key = std::move(key)] {
    willChangeValueForKey(key);
    didChangeValueForKey(key);
  });
}

void JQAppData::setMarketState(JQMarketState state) {
  marketStates_.setState(false, state);
  onMain([this, state] { applyMarketStateText(false, state); });
}

void JQAppData::setUsMarketState(JQMarketState state) {
  marketStates_.setState(true, state);
  onMain([this, state] { applyMarketStateText(true, state); });
}

void JQAppData::applyMarketStateText(bool us, JQMarketState state) {
  if (!marketStates_.textChanges(us, state)) return;
  const char* key = us ? kUSMarketStateStringKey : kMarketStateStringKey;
  willChangeValueForKey(key);
  const auto& current = marketStates_.applyText(us, state);
  if (current) {
    didChangeValueForKey(key, platform::Value(*current));
  } else {
    didChangeValueForKey(key);
  }
}

// --- server tables and the user ---

void JQAppData::setSpreads(std::shared_ptr<const nlohmann::json> spreads) {
  serverTables_.setSpreads(std::move(spreads));
  announceOnMain("spreads");
}

void JQAppData::setIssuers(Issuers issuers, IdIssuers idIssuers) {
  serverTables_.setIssuers(std::move(issuers), std::move(idIssuers));
  announceOnMain("issuers");
}

void JQAppData::setHkPlateIDs(std::shared_ptr<const PlateIDs> ids) {
  serverTables_.setHkPlateIDs(std::move(ids));
  announceOnMain("hkPlateIDs");
}

void JQAppData::setUsPlateIDs(std::shared_ptr<const PlateIDs> ids) {
  serverTables_.setUsPlateIDs(std::move(ids));
  announceOnMain("usPlateIDs");
}

void JQAppData::setUser(std::shared_ptr<JQUserData> user) {
  if (user_.load() == user) return;
  willChangeValueForKey(kUserKey);
  user_.store(std::move(user));
  didChangeValueForKey(kUserKey);
}

bool JQAppData::keyHoldsObservable(std::string_view key) const { return key == kUserKey; }

std::shared_ptr<platform::Observable> JQAppData::observableForKey(std::string_view key) const {
  if (key == kUserKey) return user_.load();
  return nullptr;
}

std::optional<platform::Value> JQAppData::valueForKey(std::string_view key) const {
  using platform::toValue;
  if (key == kUserKey) return toValue(user_.load());
  if (key == kServerTimeKey) return toValue(serverTime());
  if (key == "marketState") return toValue(marketState());
  if (key == "usMarketState") return toValue(usMarketState());
  if (key == kMarketStateStringKey) return toValue(marketStateString());
  if (key == kUSMarketStateStringKey) return toValue(usMarketStateString());
  return std::nullopt;
}
