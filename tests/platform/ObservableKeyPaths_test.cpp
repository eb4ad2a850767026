// Observation of key paths that cross objects, and the old/new/initial values
// of change records.

#include "platform/Observable.h"

#include "tests/platform/ObservableTestNode.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using platform::ObservedChange;
using platform::ObserverToken;
using platform::ObservingOptions;
using platform::Value;
using testnode::HookLog;
using testnode::Node;

// Most tests here ask for both sides of a change, because a record leaves out the value whose
// option was not requested.
constexpr ObservingOptions kNewOld = ObservingOptions::New | ObservingOptions::Old;

// A copy of one change that stays readable after the callback has returned. The two optionals tell
// three cases apart: unset means the change carried no value, a set Value() means the key read as
// null, anything else is the value itself.
struct ChangeRecord {
  std::string keyPath;
  bool initial = false;
  // Kept only to compare addresses, never to reach the object, so it gives no ownership.
  const platform::Observable* object = nullptr;
  std::optional<Value> newValue;
  std::optional<Value> oldValue;
};

struct Recorder {
  std::vector<ChangeRecord> calls;
  // The returned callback holds a plain pointer to this recorder. The recorder must therefore stay
  // at its address for as long as the registration can still deliver.
  platform::Observable::Callback callback() {
    return [this](const ObservedChange& c) {
      calls.push_back({c.keyPath, c.isInitial, &c.object, c.newValue ? std::optional<Value>(*c.newValue) : std::nullopt,
                       c.oldValue ? std::optional<Value>(*c.oldValue) : std::nullopt});
    };
  }
};

// The node declares no links, so a path ends on its keys. A cash of 0 is stored too: setInt skips
// only a key that is already present with the same number.
std::shared_ptr<Node> accountNode(const std::string& name, std::int64_t cash, std::shared_ptr<HookLog> log = nullptr) {
  auto a = std::make_shared<Node>(name, std::set<std::string, std::less<>>{}, std::move(log));
  a->setInt("cash", cash);
  return a;
}

// Declaring "account" as a link is what lets a path continue into the account. With a null account
// setObject returns early, since the missing key already reads as null, and the key stays absent.
// Every user starts with nick 1, which the "user replaced" row of the table relies on.
std::shared_ptr<Node> user(const std::string& name, std::shared_ptr<Node> acct, std::shared_ptr<HookLog> log = nullptr) {
  auto u = std::make_shared<Node>(name, std::set<std::string, std::less<>>{"account"}, std::move(log));
  u->setObject("account", std::move(acct));
  u->setInt("nick", 1);
  return u;
}

// The application data's shape: app -> user -> account.
struct World {
  // Members are initialised in the order they are declared, so the log has to stand before the
  // nodes that share it, and acct1 before user1, which links to it.
  std::shared_ptr<HookLog> log = std::make_shared<HookLog>();
  std::shared_ptr<Node> app = std::make_shared<Node>("app", std::set<std::string, std::less<>>{"user"}, log);
  std::shared_ptr<Node> acct1 = accountNode("acct1", 10, log);
  std::shared_ptr<Node> user1 = user("user1", acct1, log);
  // Only the link from app to user is left to make here; user1 already holds acct1.
  World() { app->setObject("user", user1); }

  // Every registration on the objects of the world.
  std::size_t registrations() const {
    // World keeps its own pointers to user1 and acct1, so their counts can still be read after the
    // app has let go of them.
    return app->observationCount("user") + user1->observationCount("account") + user1->observationCount("nick") +
           acct1->observationCount("cash");
  }
};

// One row of the table: a path observed from the app, a change made after registration, and what
// the observer should have heard.
struct PathCase {
  const char* name;
  const char* path;
  std::function<void(World&)> change;
  // The exact number of calls. With 0 the row ends there and its values are not looked at.
  int fires;
  // std::nullopt skips the check, whereas Value() is a set expectation and demands a null, as in
  // the rows that remove a link.
  std::optional<Value> newValue;  // checked when set
  std::optional<Value> oldValue;  // checked when set
};

// A path reports a change of the value it reads, whichever object on the way caused it. In "first
// link replaced" no cash is touched, yet the observer gets one call with old 10 from acct1 and new
// 20 from acct2. In "two keys deep, user replaced" both users have nick 1, and the replacement
// still counts as a change from 1 to 1.
TEST(ObservableKeyPaths, ChangesAlongThePathTable) {
  const std::vector<PathCase> cases = {
      {"value at the end", "user.account.cash", [](World& w) { w.acct1->setInt("cash", 11); }, 1, Value(11),
       Value(10)},
      {"first link replaced", "user.account.cash",
       [](World& w) { w.app->setObject("user", user("user2", accountNode("acct2", 20))); }, 1, Value(20), Value(10)},
      {"middle link replaced", "user.account.cash",
       [](World& w) { w.user1->setObject("account", accountNode("acct3", 30)); }, 1, Value(30), Value(10)},
      {"first link removed", "user.account.cash", [](World& w) { w.app->setObject("user", nullptr); }, 1, Value(),
       Value(10)},
      {"middle link removed", "user.account.cash", [](World& w) { w.user1->setObject("account", nullptr); }, 1,
       Value(), Value(10)},
      {"another key of the last object", "user.account.cash", [](World& w) { w.acct1->setInt("positionValue", 5); },
       0, std::nullopt, std::nullopt},
      {"another key of a middle object", "user.account.cash", [](World& w) { w.user1->setInt("nick", 2); }, 0,
       std::nullopt, std::nullopt},
      {"two keys deep", "user.nick", [](World& w) { w.user1->setInt("nick", 7); }, 1, Value(7), Value(1)},
      {"two keys deep, user replaced", "user.nick", [](World& w) { w.app->setObject("user", user("user2", nullptr)); },
       1, Value(1), Value(1)},
      // "profile" is not declared: the path stays on the user and hears the holder's replacement only.
      {"undeclared holder", "user.profile.depth",
       [](World& w) { w.user1->setObject("profile", std::make_shared<platform::Object>()); }, 1, std::nullopt,
       std::nullopt},
  };
  for (const auto& c : cases) {
    // Puts the row's name into the message of any check that fails below.
    SCOPED_TRACE(c.name);
    // Each row starts from a fresh world, so the cash is 10 again whatever the row before did.
    World w;
    Recorder rec;
    // Only the address matters: it identifies the observer when adding and removing.
    const int observer = 0;
    w.app->addObserver(&observer, c.path, kNewOld, rec.callback());
    c.change(w);
    // Guards the front() below against an empty list. As an ASSERT it leaves the whole test, so
    // the rows after a failing one do not run.
    ASSERT_EQ(static_cast<int>(rec.calls.size()), c.fires);
    if (c.fires == 0) continue;
    const ChangeRecord& r = rec.calls.front();
    EXPECT_EQ(r.keyPath, c.path);
    EXPECT_FALSE(r.initial);
    // The change names the object the path was registered on, even when the value moved on the
    // account two links further down.
    EXPECT_EQ(r.object, w.app.get());
    if (c.newValue) {
      EXPECT_EQ(r.newValue, c.newValue);
    }
    if (c.oldValue) {
      EXPECT_EQ(r.oldValue, c.oldValue);
    }
    // The registration is still found under its original object and path after the links below it
    // were replaced.
    EXPECT_TRUE(w.app->removeObserver(&observer, c.path));
  }
}

// When the last key is itself a link, the old and new values are the held objects.
TEST(ObservableKeyPaths, PathEndingOnALinkCarriesTheObjects) {
  World w;
  Recorder rec;
  auto token = w.app->observe("user.account", kNewOld, rec.callback());
  auto acct3 = accountNode("acct3", 0);
  w.user1->setObject("account", acct3);
  ASSERT_EQ(rec.calls.size(), 1u);
  // The values are dereferenced next, so both have to be present.
  ASSERT_TRUE(rec.calls[0].newValue && rec.calls[0].oldValue);
  // Compares pointers: the value must hold this very account, not an equal one.
  EXPECT_EQ(rec.calls[0].newValue->asObject<Node>(), acct3);
  EXPECT_EQ(rec.calls[0].oldValue->asObject<Node>(), w.acct1);
  // The account is the end of the path: nothing is registered on it.
  EXPECT_EQ(acct3->observationCount("cash"), 0u);
}

// Follows the hooks of every node on a path through registration, two relinks and removal. All
// nodes write to one log, and take() empties it, so each expectation lists only what happened
// since the one before. Adding logs the path hook before the pair hook, removing logs them the
// other way round.
TEST(ObservableKeyPaths, RegistersOnEachObjectAndMovesWithAReplacedLink) {
  auto log = std::make_shared<HookLog>();
  using Lines = std::vector<std::string>;
  auto stockA = std::make_shared<Node>("A", std::set<std::string, std::less<>>{}, log);
  auto stockB = std::make_shared<Node>("B", std::set<std::string, std::less<>>{}, log);
  auto stockC = std::make_shared<Node>("C", std::set<std::string, std::less<>>{}, log);
  auto order1 = std::make_shared<Node>("order1", std::set<std::string, std::less<>>{"stock"}, log);
  auto order2 = std::make_shared<Node>("order2", std::set<std::string, std::less<>>{"stock"}, log);
  Node ticket("ticket", {"order"}, log);
  // The chain is complete before the path is observed, so registration can walk straight through
  // to stock A.
  order1->setObject("stock", stockA);
  order2->setObject("stock", stockC);
  ticket.setObject("order", order1);

  int fires = 0;
  auto token = ticket.observe("order.stock.price", ObservingOptions::New,
                              [&](const ObservedChange& c) {
                                // Counted by reference, so the checks between the steps see the
                                // running total. The key path is always the full one from the
                                // ticket, not the key that changed on some lower object.
                                ++fires;
                                EXPECT_EQ(c.keyPath, "order.stock.price");
                              });
  // Each object hears an ordinary observer of its own key, first to last.
  EXPECT_EQ(log->take(), (Lines{"ticket +path order", "ticket +pair order", "order1 +path stock",
                                "order1 +pair stock", "A +path price", "A +pair price"}));
  // The full path counts as one registration on the ticket, apart from the "order" observer that
  // the log shows.
  EXPECT_EQ(ticket.observationCount("order.stock.price"), 1u);

  // The order moves to another stock: the old stock's observation ends, the new one's starts.
  order1->setObject("stock", stockB);
  EXPECT_EQ(log->take(), (Lines{"A -pair price", "A -path price", "B +path price", "B +pair price"}));
  EXPECT_EQ(fires, 1);
  // Stock A has left the path, so its price is no longer heard; the price of B below is.
  stockA->setInt("price", 5);
  EXPECT_EQ(fires, 1);
  stockB->setInt("price", 6);
  EXPECT_EQ(fires, 2);

  // A new order: everything below the ticket moves.
  ticket.setObject("order", order2);
  EXPECT_EQ(log->take(), (Lines{"B -pair price", "B -path price", "order1 -pair stock", "order1 -path stock",
                                "order2 +path stock", "order2 +pair stock", "C +path price", "C +pair price"}));
  EXPECT_EQ(fires, 3);
  // order1 and stock B both lie off the path now, so neither change may raise the count above 3.
  order1->setObject("stock", stockA);
  stockB->setInt("price", 7);
  EXPECT_EQ(fires, 3);

  // Removal runs from the last object back to the ticket, the reverse of registration.
  token.reset();
  EXPECT_EQ(log->take(), (Lines{"C -pair price", "C -path price", "order2 -pair stock", "order2 -path stock",
                                "ticket -pair order", "ticket -path order"}));
  EXPECT_EQ(ticket.observationCount("order.stock.price"), 0u);
}

// Adding the same observer and path twice makes two independent registrations, each with its own
// observation on every object of the path. That is why the cash of acct1 counts 2.
TEST(ObservableKeyPaths, NothingIsCalledOrRegisteredAfterRemoval) {
  World w;
  Recorder rec;
  const int observer = 0;
  w.app->addObserver(&observer, "user.account.cash", ObservingOptions::New, rec.callback());
  w.app->addObserver(&observer, "user.account.cash", ObservingOptions::New, rec.callback());
  EXPECT_EQ(w.app->observationCount(&observer, "user.account.cash"), 2u);
  EXPECT_EQ(w.acct1->observationCount("cash"), 2u);
  // A double add needs a double removal.
  EXPECT_TRUE(w.app->removeObserver(&observer, "user.account.cash"));
  // Changes 10 to 1 with one registration left, hence a single record.
  w.acct1->setInt("cash", 1);
  EXPECT_EQ(rec.calls.size(), 1u);
  EXPECT_TRUE(w.app->removeObserver(&observer, "user.account.cash"));
  // Both registrations are used up, so a third removal finds nothing and says so.
  EXPECT_FALSE(w.app->removeObserver(&observer, "user.account.cash"));

  // Cleared so that the emptiness check below covers only what follows the last removal.
  rec.calls.clear();
  // Changes every level of the path in turn, from the cash up to the user, so an observation left
  // behind on any of them would record a call.
  w.acct1->setInt("cash", 2);
  w.user1->setObject("account", accountNode("acct3", 3));
  w.app->setObject("user", user("user2", accountNode("acct2", 4)));
  EXPECT_TRUE(rec.calls.empty());
  EXPECT_EQ(w.registrations(), 0u);
  // The path hook belongs to the path, not to a registration: two removals gave one line, at the
  // second.
  EXPECT_EQ(w.log->count("acct1 -path cash"), 1);
}

// Observing a path must not keep its objects alive, and moving the path must cope with objects
// that are already gone. Node::setObject drops the old object between its will and did calls, so
// by the time the change is announced the old branch no longer exists.
TEST(ObservableKeyPaths, LeftObjectsMayBeDestroyedWhileObserved) {
  World w;
  Recorder rec;
  auto token = w.app->observe("user.account.cash", ObservingOptions::New, rec.callback());
  std::weak_ptr<Node> oldUser = w.user1;
  std::weak_ptr<Node> oldAccount = w.acct1;
  // Gives up the world's own references. The app is then the only owner of user1, and user1 the
  // only owner of acct1.
  w.user1.reset();
  w.acct1.reset();
  // The only owners go with the change: the app drops the user, the user its account.
  w.app->setObject("user", user("user2", accountNode("acct2", 20)));
  // Had the observation held a reference of its own, these would not have expired.
  EXPECT_TRUE(oldUser.expired());
  EXPECT_TRUE(oldAccount.expired());
  ASSERT_EQ(rec.calls.size(), 1u);
  EXPECT_EQ(rec.calls[0].newValue, Value(20));

  // A middle object destroyed the same way.
  auto user2 = std::dynamic_pointer_cast<Node>(w.app->get("user"));
  // A weak pointer, so that the test itself does not keep the account alive. user2 is held by the
  // test, and only its account goes.
  std::weak_ptr<platform::Object> acct2 = user2->get("account");
  user2->setObject("account", accountNode("acct3", 30));
  EXPECT_TRUE(acct2.expired());
  EXPECT_EQ(rec.calls.back().newValue, Value(30));
  std::dynamic_pointer_cast<Node>(user2->get("account"))->setInt("cash", 31);
  EXPECT_EQ(rec.calls.back().newValue, Value(31));
  // One call each for 20, 30 and 31.
  EXPECT_EQ(rec.calls.size(), 3u);
  token.reset();
  // user2 is still alive, so the observation on it has to be taken back by the token.
  EXPECT_EQ(user2->observationCount("account"), 0u);
}

// The object the path was registered on dies first, while the user and the account live on. Its
// destruction has to take the observations off both.
TEST(ObservableKeyPaths, ObservedObjectDestroyedFirstLeavesTheOthers) {
  auto acct = accountNode("acct", 1);
  auto u = user("user", acct);
  // Declared outside the block so that it outlives the app.
  ObserverToken token;
  {
    Node app("app", {"user"});
    app.setObject("user", u);
    // No value on the path changes while the app lives, so any call at all is a failure.
    token = app.observe("user.account.cash", ObservingOptions::None, [](const ObservedChange&) { FAIL(); });
    EXPECT_EQ(acct->observationCount("cash"), 1u);
  }
  // The path went with the object it was registered on.
  EXPECT_EQ(acct->observationCount("cash"), 0u);
  EXPECT_EQ(u->observationCount("account"), 0u);
  // Would run into the failing callback if an observation were left on the account.
  acct->setInt("cash", 2);
  // The token's object is gone by now; resetting it must still be possible.
  token.reset();
}

// A path may be observed before its links exist. It reads as null until they are filled, and each
// link set later extends it by one step.
TEST(ObservableKeyPaths, MissingLinkWaitsAndReadsAsNoValue) {
  Node app("app", {"user"});
  Recorder rec;
  auto token = app.observe("user.account.cash", ObservingOptions::New | ObservingOptions::Initial, rec.callback());
  ASSERT_EQ(rec.calls.size(), 1u);
  EXPECT_TRUE(rec.calls[0].initial);
  // Compared with a set Value(): a missing link gives a null value, not an absent one.
  EXPECT_EQ(rec.calls[0].newValue, Value());

  // A user without an account: still missing.
  auto u = user("user", nullptr);
  // Null before and null after, yet the new link is reported. The path now waits on the "account"
  // key of the user.
  app.setObject("user", u);
  ASSERT_EQ(rec.calls.size(), 2u);
  EXPECT_EQ(rec.calls[1].newValue, Value());
  EXPECT_EQ(u->observationCount("account"), 1u);

  auto acct = accountNode("acct", 42);
  // Completes the path, so the value is read through both links at once: 42.
  u->setObject("account", acct);
  ASSERT_EQ(rec.calls.size(), 3u);
  EXPECT_EQ(rec.calls[2].newValue, Value(42));
  acct->setInt("cash", 43);
  EXPECT_EQ(rec.calls.back().newValue, Value(43));
}

// The initial call comes at registration and reads the end of the path, here the 10 of acct1, not
// the user held by the app.
TEST(ObservableKeyPaths, InitialCarriesTheValueThroughTheLinks) {
  World w;
  Recorder rec;
  auto token = w.app->observe("user.account.cash", ObservingOptions::New | ObservingOptions::Initial, rec.callback());
  ASSERT_EQ(rec.calls.size(), 1u);
  EXPECT_TRUE(rec.calls[0].initial);
  EXPECT_EQ(rec.calls[0].newValue, Value(10));
  // Without New the initial call carries nothing.
  Recorder bare;
  // Initial decides whether the call comes, New whether it carries a value.
  auto other = w.app->observe("user.account.cash", ObservingOptions::Initial, bare.callback());
  ASSERT_EQ(bare.calls.size(), 1u);
  EXPECT_FALSE(bare.calls[0].newValue);
}

// Hooks run in the middle of a registration and may change the very values or links being
// registered. The path must still end on the current objects, with one observation each.
TEST(ObservableKeyPaths, HooksThatChangeValuesOnTheWay) {
  // A stock whose first observer gets a price at once, as a subscription snapshot would.
  auto stock = std::make_shared<Node>("stock");
  // The hook runs for the first observer of any path on the node, hence the test for the key.
  stock->onFirstObserver = [](Node& n, const std::string& path) {
    if (path == "price") n.setInt("price", 99);
  };
  auto order = std::make_shared<Node>("order", std::set<std::string, std::less<>>{"stock"});
  order->setObject("stock", stock);
  Node ticket("ticket", {"order"});
  ticket.setObject("order", order);
  Recorder rec;
  auto token = ticket.observe("order.stock.price", ObservingOptions::New | ObservingOptions::Initial, rec.callback());
  // The price set by the hook is heard first, as an ordinary change to 99. The initial call
  // follows and reads the same 99.
  ASSERT_EQ(rec.calls.size(), 2u);
  EXPECT_FALSE(rec.calls[0].initial);
  EXPECT_EQ(rec.calls[0].newValue, Value(99));
  EXPECT_TRUE(rec.calls[1].initial);
  EXPECT_EQ(rec.calls[1].newValue, Value(99));

  // An order whose first observer of "stock" replaces the stock while the
  // path is being registered: the path ends on the new stock.
  auto first = std::make_shared<Node>("first");
  auto second = std::make_shared<Node>("second");
  second->setInt("price", 7);
  auto swapping = std::make_shared<Node>("swapping", std::set<std::string, std::less<>>{"stock"});
  swapping->setObject("stock", first);
  // Holds the second stock by value. The node itself comes in as an argument, so it does not end
  // up owning itself through its own hook.
  swapping->onFirstObserver = [second](Node& n, const std::string& path) {
    if (path == "stock") n.setObject("stock", second);
  };
  Recorder swapped;
  // Moving the path to this order registers on its "stock" key, which fires the hook and replaces
  // the stock before the path has gone further.
  ticket.setObject("order", swapping);
  // Nothing may be left on the stock that was swapped out, and the new one must not be registered
  // twice.
  EXPECT_EQ(first->observationCount("price"), 0u);
  EXPECT_EQ(second->observationCount("price"), 1u);
  // Only the latest value is checked, not how many calls the swap produced.
  EXPECT_EQ(rec.calls.back().newValue, Value(7));
  second->setInt("price", 8);
  EXPECT_EQ(rec.calls.back().newValue, Value(8));
}

// The first half lets a callback end its own observation, the second lets it change the path while
// a change is being delivered.
TEST(ObservableKeyPaths, CallbacksMayRemoveOrRelinkDuringADelivery) {
  World w;
  int fires = 0;
  // Declared ahead of the assignment so that the callback can capture it by reference and reset
  // it.
  ObserverToken token;
  token = w.app->observe("user.account.cash", ObservingOptions::None, [&](const ObservedChange&) {
    ++fires;
    token.reset();  // itself, during a relink's notification
  });
  w.app->setObject("user", user("user2", accountNode("acct2", 1)));
  // The token was reset in the first call, so this change goes unheard and the count stays at 1.
  w.app->setObject("user", user("user3", accountNode("acct3", 2)));
  EXPECT_EQ(fires, 1);

  // A callback that moves the path again while it is being told of a move.
  World v;
  // Built in advance so that its account can be inspected after the callback has linked it.
  auto later = user("later", accountNode("later", 5));
  Recorder rec;
  bool moved = false;
  auto relinking = v.app->observe("user.account.cash", ObservingOptions::New, [&](const ObservedChange& c) {
    // Recorded before the nested change, so the record with 3 stands ahead of the one with 5.
    rec.callback()(c);
    // Only the first call moves the path; the nested change delivers here again and must not start
    // another move.
    if (!moved) {
      moved = true;
      v.app->setObject("user", later);
    }
  });
  v.app->setObject("user", user("user2", accountNode("acct2", 3)));
  ASSERT_EQ(rec.calls.size(), 2u);
  EXPECT_EQ(rec.calls[0].newValue, Value(3));
  EXPECT_EQ(rec.calls[1].newValue, Value(5));
  // The outer and the nested move together leave exactly one observation on the final account.
  EXPECT_EQ(std::dynamic_pointer_cast<Node>(later->get("account"))->observationCount("cash"), 1u);
}

// A model with plain setters, for old values made from the member.
class Quote : public platform::Observable {
 public:
  // setValue receives the member itself, so the old value can be taken from it before it is
  // overwritten.
  void setPrice(std::uint32_t v) { setValue(price_, v, "price"); }
  void setClose(std::optional<double> v) { setValue(close_, std::move(v), "close"); }
  void setTicks(std::vector<std::shared_ptr<platform::Object>> v) { setValue(ticks_, std::move(v), "ticks"); }
  // Answers for "price" and "ticks" but not for "close". The test still expects both values of a
  // close change, so those have to come from the member and the argument, while a list of objects
  // relies on this method.
  std::optional<Value> valueForKey(std::string_view key) const override {
    if (key == "price") return Value(price_);
    if (key == "ticks") return platform::toValue(ticks_);
    return std::nullopt;
  }

 private:
  // The test counts on this 1, both as the initial value and as the old value of the first change.
  std::uint32_t price_ = 1;
  std::optional<double> close_;
  std::vector<std::shared_ptr<platform::Object>> ticks_;
};

// One recorder serves three keys, so back() is the change made last. Its address doubles as the
// observer's identity.
TEST(ObservableKeyPaths, OldAndNewValuesOfPlainKeys) {
  Quote quote;
  Recorder both;
  Recorder onlyNew;
  quote.addObserver(&both, "price", kNewOld | ObservingOptions::Initial, both.callback());
  quote.addObserver(&onlyNew, "price", ObservingOptions::New, onlyNew.callback());
  quote.addObserver(&both, "close", kNewOld, both.callback());
  quote.addObserver(&both, "ticks", kNewOld, both.callback());
  // Only the price registration asked for Initial, so the other two add no call here.
  ASSERT_EQ(both.calls.size(), 1u);
  EXPECT_EQ(both.calls[0].newValue, Value(1));  // the initial value, read through valueForKey

  // The prices run 1, 2, 3. After the initial record the calls at index 1 and 2 read 1 to 2 and 2
  // to 3.
  quote.setPrice(2);
  quote.setPrice(3);
  ASSERT_EQ(both.calls.size(), 3u);
  EXPECT_EQ(both.calls[1].oldValue, Value(1));
  EXPECT_EQ(both.calls[1].newValue, Value(2));
  EXPECT_EQ(both.calls[2].oldValue, Value(2));
  // The same change, delivered to an observer that did not ask for Old.
  EXPECT_FALSE(onlyNew.calls[0].oldValue);

  quote.setClose(9.5);  // optional members: empty reads as null
  EXPECT_EQ(both.calls.back().oldValue, Value());
  EXPECT_EQ(both.calls.back().newValue, Value(9.5));

  // A list of objects has no direct value: valueForKey gives both.
  auto tick = std::make_shared<platform::Object>();
  quote.setTicks({tick});
  ASSERT_TRUE(both.calls.back().newValue && both.calls.back().newValue->asList());
  EXPECT_EQ(both.calls.back().newValue->asList()->at(0).asObject(), tick);
  ASSERT_TRUE(both.calls.back().oldValue && both.calls.back().oldValue->asList());
  // The old list was empty, which reads as a list without entries and not as null.
  EXPECT_TRUE(both.calls.back().oldValue->asList()->empty());
}

// Node keeps its integers in a map of its own and announces changes with will and did. The old
// value therefore has to be read at the will call, while the map still holds 100.
TEST(ObservableKeyPaths, OldValuesOfExplicitChangesComeFromTheObject) {
  Node node("node");
  node.setInt("volume", 100);
  Recorder rec;
  auto token = node.observe("volume", kNewOld, rec.callback());
  node.setInt("volume", 150);  // will/did around the store
  ASSERT_EQ(rec.calls.size(), 1u);
  EXPECT_EQ(rec.calls[0].oldValue, Value(100));
  EXPECT_EQ(rec.calls[0].newValue, Value(150));
  // A did without its will has no old value.
  node.didChangeValueForKey("volume");
  EXPECT_FALSE(rec.calls.back().oldValue);
  // This did call passes no value, so 150 has to be read back from the node.
  EXPECT_EQ(rec.calls.back().newValue, Value(150));
}

// A single key is returned as it is, without a dot, and literals and std::string may be mixed.
TEST(ObservableKeyPaths, KeyPathJoinsKeysWithDots) {
  EXPECT_EQ(platform::keyPath("user"), "user");
  EXPECT_EQ(platform::keyPath("user", "watchStocks"), "user.watchStocks");
  EXPECT_EQ(platform::keyPath("order", "stock", std::string("price")), "order.stock.price");
}

}  // namespace
