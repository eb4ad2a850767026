/*
 * Ties the store, clock, market states, server tables and current user into one observable object.
 * Setters first put a value into the part that owns it, then announce the key, and most of them do
 * so by way of the main queue. A repeating clock tick announces the server time and refreshes the
 * user's trial text. Construction takes two steps, because the store needs a weak pointer to an
 * object that is already shared before the database opens.
 */
#include "engine/core/JQAppData.h"

#include "engine/core/DataFolderStores.h"
#include "engine/core/JQCurrentEngine.h"
#include "engine/core/JQIssuer.h"
#include "engine/core/JQUserData.h"
#include "engine/core/NSPathEx.h"
#include "platform/MainQueue.h"

// --- creation ---

std::shared_ptr<JQAppData> JQAppData::create(std::shared_ptr<DataFolderStores> stores) {
  // The constructor is private, so make_shared cannot reach it.
  std::shared_ptr<JQAppData> data(new JQAppData(std::move(stores)));
  // Weak, since the data owns the store and a strong pointer back would keep both alive forever.
  data->store_.setModelSource(std::weak_ptr<JQModelSource>(data));
  data->init();
  return data;
}

// `store_` copies the member, not the parameter, which has been moved from by then; this relies on
// `stores_` being declared before `store_`.
JQAppData::JQAppData(std::shared_ptr<DataFolderStores> stores) : stores_(std::move(stores)), store_(stores_) {}

JQAppData::~JQAppData() {
  // A user a screen still holds is nobody's logged-in user any more.
  if (auto user = user_.load()) user->setLoggedIn(false);
  closeDatabase();
}

JQAppData* JQAppData::shareInstance() { return JQCurrentEngine::appData(); }

std::optional<std::filesystem::path> JQAppData::resourcePath(const std::string& name, const std::string& type) {
  if (const auto* stores = JQCurrentEngine::stores()) return stores->resources().path(name, type);
  return platform::resourcePath(name, type);
}

void JQAppData::init() {
  deviceFacts_.init();

  store_.initDatabase();
  setMarketState(JQMarketStateNotOpen);
  setUsMarketState(JQMarketStateNotOpen);

  // The clock's first tick runs now, on the creating thread.
  tickServerClock();
  clock_.start([this] { tickServerClock(); });

  // Without stores, the store logs an error and stays closed, and the stored tables are skipped.
  if (stores_) serverTables_.loadStored(NSPathEx::docPath(), *stores_);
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
  // Runs even when the clock did not advance, so the text also follows a changed user or end date.
  updateTrialLeftTime();
}

void JQAppData::updateTrialLeftTime() {
  auto current = user();
  if (!current || current->quoteState() != 10) return;
  const auto now = serverTime();
  const auto end = current->quoteEndDate();
  // An end of 1000 with a server time of 940 leaves 60 seconds. If either is unknown the result is
  // 0; a trial already past its end gives a negative number, passed on as it is.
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
  // `this` is captured raw, so the weak token decides whether it may be touched. The check holds
  // for the whole task because the object is also destroyed on the main queue.
  onMain([this, alive = std::weak_ptr<bool>(alive_), key = std::move(key)] {
    if (!alive.lock()) return;
    willChangeValueForKey(key);
    didChangeValueForKey(key);
  });
}

void JQAppData::setMarketState(JQMarketState state) {
  // The state is readable at once on the calling thread; its text follows when the main queue runs
  // the task.
  marketStates_.setState(false, state);
  onMain([this, alive = std::weak_ptr<bool>(alive_), state] {
    if (alive.lock()) applyMarketStateText(false, state);
  });
}

void JQAppData::setUsMarketState(JQMarketState state) {
  marketStates_.setState(true, state);
  onMain([this, alive = std::weak_ptr<bool>(alive_), state] {
    if (alive.lock()) applyMarketStateText(true, state);
  });
}

void JQAppData::applyMarketStateText(bool us, JQMarketState state) {
  // Asked before anything is announced, so an unchanged text sends neither notification.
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
  // Their names follow this engine's language.
  const std::weak_ptr<JQModelSource> source = std::static_pointer_cast<JQModelSource>(shared_from_this());
  // Both collections are walked, as an issuer may be in just one, and before they are published,
  // so readers don't meet an issuer lacking its source.
  for (const auto& issuer : issuers)
    if (issuer) issuer->setModelSource(source);
  for (const auto& [ID, issuer] : idIssuers)
    if (issuer) issuer->setModelSource(source);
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
  const auto previous = user_.load();
  // Setting the same user again must not flip its logged-in flag off and on or make observers
  // reattach.
  if (previous == user) return;
  willChangeValueForKey(kUserKey);
  if (previous) previous->setLoggedIn(false);
  if (user) user->setLoggedIn(true);
  // Stored between the two notifications, so observers can leave the old user and then find the
  // new one. Null logs out.
  user_.store(std::move(user));
  didChangeValueForKey(kUserKey);
}

bool JQAppData::keyHoldsObservable(std::string_view key) const { return key == kUserKey; }

std::shared_ptr<platform::Observable> JQAppData::observableForKey(std::string_view key) const {
  // Null while nobody is logged in, although `keyHoldsObservable` still answers true for the key.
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
  // The table keys, such as "spreads" and "issuers", end here: they are announced without a
  // readable value, so observers fetch the table through its getter.
  return std::nullopt;
}
