/*
 * Exercises registration, delivery, hooks and lifetimes of platform::Observable on single objects
 * rather than across linked ones. A small model raises changes through its setters or through
 * explicit will and did calls, a recorder notes what each callback hears, and the model itself
 * notes its hooks. Observers are told apart by address alone, and the tests register the addresses
 * of chars, locals or tokens. Many expectations compare whole lists, so they depend on order:
 * callbacks run in the order of registration, and the path hook comes before the pair hook when
 * adding and after it when removing.
 */
#include "platform/Observable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using platform::ObservedChange;
using platform::ObserverToken;
using platform::ObservingOptions;
using platform::Value;

// Derives from Object so that it can travel inside a Value and be taken out again with
// asObject<Book>().
struct Book : platform::Object {
  int depth = 0;
};

// A small stock-like model: plain values, a holder and an in-place list.
class QuoteModel : public platform::Observable {
 public:
  std::uint32_t price() const { return price_; }
  // Setting the value already held stores and announces nothing, so a test must change the price
  // to get a call.
  void setPrice(std::uint32_t v) { setValue(price_, v, "price"); }
  const std::string& name() const { return name_; }
  void setName(std::string v) { setValue(name_, std::move(v), "name"); }
  const std::shared_ptr<Book>& spriteData() const { return spriteData_; }
  void setSpriteData(std::shared_ptr<Book> v) { setValue(spriteData_, std::move(v), "spriteData"); }
  // Announces a change of one entry, named by holder and key joined with a dot, without storing
  // anything. Both calls have to name the same path.
  void replaceChartItems(const std::string& type) {
    willChangeValueForKey("subscribedChartDataDic." + type);
    didChangeValueForKey("subscribedChartDataDic." + type);
  }
  // Changes the member in place, so the notification is explicit. The new value is handed to the
  // did call because this model has no valueForKey of its own to read it from.
  void appendTick() {
    willChangeValueForKey("tickers");
    // The change has to lie between the two calls, so that will still sees the old state and did
    // the new one.
    ++ticks_;
    didChangeValueForKey("tickers", Value(ticks_));
  }

  // Hook lines in the order they ran; public so that tests can compare and clear them.
  std::vector<std::string> hooks;

 protected:
  // Runs once for a pair of observer and path, however often that pair is registered.
  void observerAddedForKeyPath(const void* observer, const std::string& keyPath) override {
    hooks.push_back("+pair " + label(observer) + " " + keyPath);
  }
  void observerRemovedForKeyPath(const void* observer, const std::string& keyPath) override {
    hooks.push_back("-pair " + label(observer) + " " + keyPath);
  }
  // Runs for the path as a whole, whoever the observer is.
  void firstObserverAddedForKeyPath(const std::string& keyPath) override { hooks.push_back("+path " + keyPath); }
  void lastObserverRemovedForKeyPath(const std::string& keyPath) override { hooks.push_back("-path " + keyPath); }

 public:
  // Test observers are identified by the address of a char in `names`.
  static inline const char names[] = "ABCD";
  // Turns an observer's address into a readable letter. Every address outside the array, a token's
  // as well as a local's, becomes "token".
  static std::string label(const void* observer) {
    // The array has a fifth char, the terminating zero, which the limit leaves out.
    for (int i = 0; i < 4; ++i)
      if (observer == &names[i]) return std::string(1, names[i]);
    return "token";
  }

 private:
  std::uint32_t price_ = 0;
  std::string name_;
  std::shared_ptr<Book> spriteData_;
  std::int64_t ticks_ = 0;
};

// Two neighbouring chars give two distinct addresses that last for the whole program.
const void* const A = &QuoteModel::names[0];
const void* const B = &QuoteModel::names[1];

// Both lists grow by one entry per call, so equal indexes belong together until a test clears only
// one of them.
struct ChangeRecorder {
  std::vector<std::string> calls;
  std::vector<std::optional<Value>> values;
  QuoteModel::Callback callback(std::string tag) {
    // The tag is copied into the callback, but the recorder is held by pointer and has to outlive
    // the deliveries.
    return [this, tag](const ObservedChange& change) {
      // Gives "A initial price" for the call at registration and "A price" for a change.
      calls.push_back(tag + (change.isInitial ? " initial " : " ") + change.keyPath);
      values.push_back(change.newValue ? std::optional<Value>(*change.newValue) : std::nullopt);
    };
  }
};

TEST(Observable, SetterNotifiesWithNewValueAndEqualValueNotifiesNothing) {
  QuoteModel quote;
  ChangeRecorder rec;
  quote.addObserver(A, "price", ObservingOptions::New, rec.callback("A"));
  quote.addObserver(B, "price", ObservingOptions::None, rec.callback("B"));
  quote.addObserver(A, "name", ObservingOptions::New, rec.callback("A"));

  quote.setPrice(10500);
  // Registration order decides the order of the calls; the name observer is not touched by a
  // price.
  ASSERT_EQ(rec.calls, (std::vector<std::string>{"A price", "B price"}));
  EXPECT_EQ(rec.values[0], Value(10500));
  EXPECT_FALSE(rec.values[1].has_value());  // B did not ask for the value
  EXPECT_EQ(quote.price(), 10500u);

  rec.calls.clear();
  quote.setPrice(10500);
  // A new model's name is already empty, so this sets an equal value too.
  quote.setName("");
  EXPECT_TRUE(rec.calls.empty());

  quote.setName("騰訊");
  EXPECT_EQ(rec.calls, (std::vector<std::string>{"A name"}));
  EXPECT_EQ(*rec.values.back()->asString(), "騰訊");
}

TEST(Observable, HolderChangeReachesEveryPathThroughIt) {
  QuoteModel quote;
  ChangeRecorder rec;
  // The first three paths are the holder or lie below it. "spriteDataX" only shares its first
  // letters, which is not enough: a path matches at a dot.
  for (const char* path : {"spriteData", "spriteData.buyArray", "spriteData.askArray.count", "spriteDataX", "price"}) {
    quote.addObserver(A, path, ObservingOptions::New, rec.callback("A"));
  }
  auto book = std::make_shared<Book>();
  quote.setSpriteData(book);
  EXPECT_EQ(rec.calls,
            (std::vector<std::string>{"A spriteData", "A spriteData.buyArray", "A spriteData.askArray.count"}));
  // Only the holder's own observer gets the holder as its new value.
  ASSERT_TRUE(rec.values[0].has_value());
  EXPECT_EQ(rec.values[0]->asObject<Book>(), book);
  // The deeper paths are told of the change although the value at their end is not supplied, even
  // with New requested.
  EXPECT_FALSE(rec.values[1].has_value());
  EXPECT_FALSE(rec.values[2].has_value());

  rec.calls.clear();
  // Book defines no comparison, so sameness here means the same pointer.
  quote.setSpriteData(book);  // the same holder again
  EXPECT_TRUE(rec.calls.empty());
  quote.setSpriteData(nullptr);
  EXPECT_EQ(rec.calls.size(), 3u);
  // Only the calls were cleared, not the values. The first change left values 0 to 2, so index 3
  // is the holder's own observer in the second change, and it gets a null.
  EXPECT_EQ(rec.values[3], Value());
}

TEST(Observable, ChangeOfOneEntryReachesOnlyThatEntrysObservers) {
  QuoteModel quote;
  ChangeRecorder rec;
  // The entry "1" is a prefix of "10" as text but not as a key, and a change of an entry does not
  // travel up to the holder.
  for (const char* path : {"subscribedChartDataDic.1", "subscribedChartDataDic.10", "subscribedChartDataDic"}) {
    quote.addObserver(A, path, ObservingOptions::None, rec.callback("A"));
  }
  quote.replaceChartItems("1");
  EXPECT_EQ(rec.calls, (std::vector<std::string>{"A subscribedChartDataDic.1"}));
}

TEST(Observable, InPlaceChangeWithExplicitNotification) {
  QuoteModel quote;
  ChangeRecorder rec;
  quote.addObserver(A, "tickers", ObservingOptions::New, rec.callback("A"));
  quote.appendTick();
  quote.appendTick();
  ASSERT_EQ(rec.calls.size(), 2u);
  // Each append hands over the running count, 1 and then 2.
  EXPECT_EQ(rec.values[1], Value(2));
}

TEST(Observable, InitialOptionCallsOnceAtRegistration) {
  QuoteModel quote;
  // Set before anyone observes, so it leaves no record.
  quote.setPrice(7);
  ChangeRecorder rec;
  quote.addObserver(A, "price", ObservingOptions::Initial | ObservingOptions::New, rec.callback("A"));
  // Registered without Initial, so B hears nothing until the price changes to 8.
  quote.addObserver(B, "price", ObservingOptions::None, rec.callback("B"));
  EXPECT_EQ(rec.calls, (std::vector<std::string>{"A initial price"}));
  quote.setPrice(8);
  EXPECT_EQ(rec.calls, (std::vector<std::string>{"A initial price", "A price", "B price"}));
}

TEST(Observable, RegistrationsAreCountedPerObserverAndPath) {
  QuoteModel quote;
  ChangeRecorder rec;
  quote.addObserver(A, "price", ObservingOptions::None, rec.callback("A"));
  quote.addObserver(A, "name", ObservingOptions::None, rec.callback("A"));
  // Same observer and path as the line before; only the tag tells the two registrations apart.
  quote.addObserver(A, "name", ObservingOptions::None, rec.callback("A2"));
  EXPECT_EQ(quote.observationCount(A, "name"), 2u);

  // Removing one path keeps the other.
  EXPECT_TRUE(quote.removeObserver(A, "price"));
  quote.setPrice(1);
  quote.setName("x");
  // The price change is silent, and both registrations of the name are called, oldest first.
  EXPECT_EQ(rec.calls, (std::vector<std::string>{"A name", "A2 name"}));

  // A double add needs a double removal; the latest registration goes first.
  rec.calls.clear();
  EXPECT_TRUE(quote.removeObserver(A, "name"));
  quote.setName("y");
  // The removal took "A2", the later of the two, and left "A".
  EXPECT_EQ(rec.calls, (std::vector<std::string>{"A name"}));
  EXPECT_TRUE(quote.removeObserver(A, "name"));
  quote.setName("z");
  // Still the one call from "y": with both registrations gone, "z" is not heard.
  EXPECT_EQ(rec.calls.size(), 1u);

  // Removing what is not registered changes nothing.
  EXPECT_FALSE(quote.removeObserver(A, "name"));
  EXPECT_FALSE(quote.removeObserver(B, "price"));
  EXPECT_EQ(quote.observationCount("name"), 0u);
}

TEST(Observable, HooksFireAtFirstAddAndLastRemoveOnly) {
  QuoteModel quote;
  const auto noop = [](const ObservedChange&) {};
  using H = std::vector<std::string>;

  quote.addObserver(A, "price", ObservingOptions::None, noop);
  // The path hook runs first, then the one for the pair.
  EXPECT_EQ(quote.hooks, (H{"+path price", "+pair A price"}));
  quote.addObserver(A, "price", ObservingOptions::None, noop);
  quote.addObserver(B, "price", ObservingOptions::None, noop);
  // The second registration of A adds no line. B is a new pair on a path that is already observed,
  // so it adds a pair line only.
  EXPECT_EQ(quote.hooks, (H{"+path price", "+pair A price", "+pair B price"}));
  quote.addObserver(A, "simple.volume", ObservingOptions::None, noop);

  quote.hooks.clear();
  quote.removeObserver(A, "price");  // A still holds one registration of price
  EXPECT_TRUE(quote.hooks.empty());
  quote.removeObserver(A, "price");
  EXPECT_EQ(quote.hooks, (H{"-pair A price"}));
  quote.removeObserver(B, "price");
  // B was the last observer of the price, so its removal also ends the path.
  EXPECT_EQ(quote.hooks, (H{"-pair A price", "-pair B price", "-path price"}));
  quote.removeObserver(A, "price");  // not registered: no hook
  quote.removeObserver(A, "simple.volume");
  EXPECT_EQ(quote.hooks, (H{"-pair A price", "-pair B price", "-path price", "-pair A simple.volume",
                            "-path simple.volume"}));
}

TEST(Observable, ObserverRemovedDuringDeliveryIsNotCalled) {
  QuoteModel quote;
  std::vector<std::string> calls;
  // The callback removes itself and then goes on to use its captures, so it has to stay alive
  // until it returns.
  quote.addObserver(A, "price", ObservingOptions::None, [&](const ObservedChange&) {
    calls.push_back("A");
    quote.removeObserver(A, "price");  // itself
    quote.removeObserver(B, "price");  // another, still due in this delivery
  });
  quote.addObserver(B, "price", ObservingOptions::None, [&](const ObservedChange&) { calls.push_back("B"); });
  // Any address will do as an identity; here it is a local's, and below that of the vector.
  int late = 0;
  quote.addObserver(&late, "price", ObservingOptions::None, [&](const ObservedChange&) {
    calls.push_back("late");
    // Registered in the middle of a delivery, so it takes no part in that one.
    quote.addObserver(&calls, "price", ObservingOptions::None, [&](const ObservedChange&) { calls.push_back("new"); });
  });

  quote.setPrice(1);
  EXPECT_EQ(calls, (std::vector<std::string>{"A", "late"}));  // "new" waits for the next change
  calls.clear();
  // Otherwise the next change would run it again and register another "new".
  quote.removeObserver(&late, "price");
  quote.setPrice(2);
  EXPECT_EQ(calls, (std::vector<std::string>{"new"}));
}

TEST(Observable, ObjectDestroyedByACallbackStopsTheDelivery) {
  // Held by pointer so that a callback can destroy the model while it is delivering.
  auto quote = std::make_unique<QuoteModel>();
  int calls = 0;
  quote->addObserver(A, "price", ObservingOptions::None, [&](const ObservedChange&) {
    ++calls;
    // Runs inside setPrice of this very object. Nothing after the callback may touch the object,
    // and B, though still registered, must not be called.
    quote.reset();
  });
  quote->addObserver(B, "price", ObservingOptions::None, [&](const ObservedChange&) { ++calls; });
  quote->setPrice(5);
  EXPECT_EQ(calls, 1);
}

TEST(Observable, TokensUnregisterOnDestruction) {
  QuoteModel quote;
  int calls = 0;
  {
    // The token is the only handle to the registration; letting it go out of scope removes it.
    ObserverToken token = quote.observe("price", ObservingOptions::None, [&](const ObservedChange&) { ++calls; });
    ObserverToken other = quote.observe("price", ObservingOptions::None, [&](const ObservedChange&) { ++calls; });
    EXPECT_EQ(quote.observationCount("price"), 2u);
    quote.setPrice(1);
    EXPECT_EQ(calls, 2);
    // Each token is an observer of its own.
    EXPECT_EQ(quote.hooks, (std::vector<std::string>{"+path price", "+pair token price", "+pair token price"}));
  }
  EXPECT_EQ(quote.observationCount("price"), 0u);
  // The path hook waits for the second token, as it ends with the last observer.
  EXPECT_EQ(quote.hooks.back(), "-path price");
  quote.setPrice(2);
  EXPECT_EQ(calls, 2);
}

TEST(Observable, TokenOutlivingTheObjectIsHarmless) {
  // Declared outside the block, so the model dies while the token still refers to it.
  ObserverToken token;
  {
    QuoteModel quote;
    token = quote.observe("price", ObservingOptions::None, [](const ObservedChange&) {});
  }
  token.reset();
  // After a reset the token counts as empty, although its object was already gone.
  EXPECT_FALSE(token);
}

TEST(Observable, CopyStartsWithoutObservers) {
  QuoteModel quote;
  int calls = 0;
  quote.addObserver(A, "price", ObservingOptions::None, [&](const ObservedChange&) { ++calls; });
  // Registrations stay with the original, and the copy can change without anyone hearing of it.
  QuoteModel copy = quote;
  copy.setPrice(3);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(copy.observationCount("price"), 0u);
  // The original has kept its observer, and its own price was still 0.
  quote.setPrice(3);
  EXPECT_EQ(calls, 1);
}

// A subscription-like subclass: the first observer of an order-book path
// creates the holder from the hook, as the quote subscription does.
class SubscribingQuote : public QuoteModel {
 protected:
  // The base runs first so that the hook is logged. The holder is made only if there is none, so a
  // further path below it does not replace the one in use. Setting it notifies observers from
  // inside the registration.
  void observerAddedForKeyPath(const void* observer, const std::string& keyPath) override {
    QuoteModel::observerAddedForKeyPath(observer, keyPath);
    if (keyPath.starts_with("spriteData.") && !spriteData()) setSpriteData(std::make_shared<Book>());
  }
  void observerRemovedForKeyPath(const void* observer, const std::string& keyPath) override {
    QuoteModel::observerRemovedForKeyPath(observer, keyPath);
    // The count no longer includes the registration being removed, so with the last observer of
    // that path gone it is 0 and the holder is dropped.
    if (keyPath.starts_with("spriteData.") && observationCount("spriteData.buyArray") == 0) setSpriteData(nullptr);
  }
};

// Values changed from within the hooks go through the normal delivery: the observer just added
// hears of the new holder, the one just removed does not hear of its end.
TEST(Observable, HooksMayChangeObservedValues) {
  SubscribingQuote quote;
  ChangeRecorder rec;
  quote.addObserver(A, "spriteData.buyArray", ObservingOptions::Initial, rec.callback("A"));
  ASSERT_NE(quote.spriteData(), nullptr);
  // The new observer hears of the holder the hook made, then its initial call.
  EXPECT_EQ(rec.calls, (std::vector<std::string>{"A spriteData.buyArray", "A initial spriteData.buyArray"}));
  quote.removeObserver(A, "spriteData.buyArray");
  EXPECT_EQ(quote.spriteData(), nullptr);
  EXPECT_EQ(rec.calls.size(), 2u);  // removed before the holder was dropped
}

}  // namespace
