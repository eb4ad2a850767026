// The keychain: answers on the main queue, from a thread of its own, bounded
// by the time-out on the manual clock; failed writes logged without the
// password; and the Secret Service store against a real keyring (a private
// one from scripts/with-test-keyring.sh), an unreachable bus and a locked
// collection.

#include "platform/Keychain.h"
#include "tests/support/KeychainSettle.h"

#include <gtest/gtest.h>

#include <libsecret/secret.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

#include <unistd.h>

#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/PumpedMainQueue.h"
#include "platform/SecretServiceStore.h"

namespace {

using platform::Keychain;
using platform::KeychainStore;

// The longest a pumped wait may last, so an answer that never comes ends in a failed expectation,
// not a hang.
constexpr auto kWait = std::chrono::seconds(20);
// An answer that came, saying there is no password.
const std::optional<std::optional<std::string>> kAnsweredNoPassword{std::in_place, std::nullopt};

// Records what the log says while alive.
class LogCapture {
 public:
  // The hook keeps a pointer to this object and may be called from whichever thread logs, so the
  // records sit behind a mutex.
  LogCapture() {
    id_ = platform::log::addRecordHook([this](const platform::log::Record& r) {
      std::lock_guard lock(mutex_);
      records_.push_back(r);
    });
  }
  // Runs before the members are destroyed, so the hook is taken off while the mutex and the list
  // it uses still exist.
  ~LogCapture() { platform::log::removeRecordHook(id_); }
  // Flushes before taking the mutex: the hook needs the same mutex, so waiting for the log while
  // holding it could deadlock. The caller gets a copy and can walk it without the lock.
  std::vector<platform::log::Record> records() {
    platform::log::flush();
    std::lock_guard lock(mutex_);
    return records_;
  }
  bool anyContains(const std::string& text) {
    for (const auto& r : records())
      if (r.message.find(text) != std::string::npos) return true;
    return false;
  }
  int errors() {
    int n = 0;
    // The comparison binds first and adds 1 for an error record, 0 for another.
    for (const auto& r : records()) n += r.flag == platform::log::kError;
    return n;
  }

 private:
  int id_;
  std::mutex mutex_;
  std::vector<platform::log::Record> records_;
};

// A store in memory that can be made to hang until released, and notes the
// thread of every call.
class ScriptedStore final : public KeychainStore {
 public:
  // Cancelling only sets the flag. It does not wake a call waiting in enter(), so a cancelled call
  // stays stuck until release(), which lets a test produce a late answer.
  class Flag final : public Cancellation {
   public:
    void cancel() override { cancelled = true; }
    std::atomic<bool> cancelled{false};
  };

  // Hands out a fresh flag each time and keeps a share of the newest, so lastCancelled() speaks of
  // the latest request and not of an earlier one.
  std::shared_ptr<Cancellation> makeCancellation() override {
    auto flag = std::make_shared<Flag>();
    std::lock_guard lock(mutex_);
    last_ = flag;
    return flag;
  }
  std::optional<std::string> password(const std::string& s, const std::string& a, Cancellation* c) override {
    // Must come before the lock below: enter() takes the same mutex, which is not recursive, and
    // gives it back on return.
    enter(c);
    std::lock_guard lock(mutex_);
    // Service and account are joined into one key, for example "cn.quelmo.test/demo".
    auto it = entries_.find(s + "/" + a);
    if (it == entries_.end()) return std::nullopt;
    return it->second;
  }
  bool setPassword(const std::string& s, const std::string& a, const std::string& p, Cancellation* c,
                   std::string* error) override {
    enter(c);
    std::lock_guard lock(mutex_);
    // Looked at after enter(), so a write that hung follows the setting in force when it is let
    // go.
    if (refuseWrites) {
      *error = "the keyring is locked";
      return false;
    }
    entries_[s + "/" + a] = p;
    return true;
  }
  // Succeeds whether or not the entry existed, as the real store is expected to do when there is
  // nothing to delete.
  bool deletePassword(const std::string& s, const std::string& a, Cancellation* c, std::string*) override {
    enter(c);
    std::lock_guard lock(mutex_);
    entries_.erase(s + "/" + a);
    return true;
  }

  void hang() {
    std::lock_guard lock(mutex_);
    hanging_ = true;
  }
  // Lets a hanging call go (it then answers as the store would).
  void release() {
    {
      // Changed under the mutex so that a waiter cannot check the old value, miss the notification
      // and then sleep on.
      std::lock_guard lock(mutex_);
      hanging_ = false;
    }
    wake_.notify_all();
  }
  bool lastCancelled() {
    std::lock_guard lock(mutex_);
    // False as well when no cancellation has been made yet.
    return last_ && last_->cancelled.load();
  }
  std::thread::id callerThread() {
    std::lock_guard lock(mutex_);
    return caller_;
  }
  std::atomic<bool> refuseWrites{false};

 private:
  // Notes the thread before waiting, so it can be read while the call still hangs. The wait gives
  // up the mutex while it sleeps, which is what lets release() and lastCancelled() get in. The
  // cancellation is not looked at.
  void enter(Cancellation*) {
    std::unique_lock lock(mutex_);
    caller_ = std::this_thread::get_id();
    wake_.wait(lock, [&] { return !hanging_; });
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  bool hanging_ = false;
  std::map<std::string, std::string> entries_;
  std::shared_ptr<Flag> last_;
  std::thread::id caller_;
};

// The test's own thread plays the main queue: callbacks run only while a test pumps main_.
// Time-outs follow clock_, which moves only when a test advances it.
class KeychainTest : public ::testing::Test {
 protected:
  // The main queue and the clock are put in place before the keychain is made, so it never meets
  // the real ones.
  void SetUp() override {
    main_ = platform::PumpedMainQueue::create();
    previousMain_ = platform::setMainQueue(main_);
    clock_ = std::make_shared<platform::ManualClock>();
    scopedClock_.emplace(clock_);
    store_ = std::make_shared<ScriptedStore>();
    keychain_.emplace(store_, 5.0);
  }
  void TearDown() override {
    // Comes first because a call still hanging in enter() cannot end without it, and the keychain
    // could then not settle. The clock and the previous main queue are put back only after the
    // keychain is gone.
    store_->release();
    EXPECT_TRUE(testsupport::settleKeychain(*main_));
    main_->runUntilIdle();
    keychain_.reset();
    scopedClock_.reset();
    platform::setMainQueue(previousMain_);
  }

  // The outer optional tells whether the callback came at all, the inner one whether it brought a
  // password. An empty outer value means that kWait ran out.
  std::optional<std::optional<std::string>> read(const std::string& account) {
    std::optional<std::optional<std::string>> answer;
    keychain_->passwordForService("cn.quelmo.test", account, [&](std::optional<std::string> p) { answer = p; });
    main_->runUntil([&] { return answer.has_value(); }, kWait);
    return answer;
  }
  std::optional<bool> write(const std::string& account, const std::string& password) {
    std::optional<bool> answer;
    keychain_->setPassword("cn.quelmo.test", account, password, [&](bool ok) { answer = ok; });
    main_->runUntil([&] { return answer.has_value(); }, kWait);
    return answer;
  }

  std::shared_ptr<platform::PumpedMainQueue> main_;
  std::shared_ptr<platform::MainQueue> previousMain_;
  std::shared_ptr<platform::ManualClock> clock_;
  std::optional<platform::ScopedClock> scopedClock_;
  std::shared_ptr<ScriptedStore> store_;
  std::optional<Keychain> keychain_;
};

TEST_F(KeychainTest, AnswersComeOnTheMainQueueFromAnotherThread) {
  EXPECT_EQ(read("demo"), kAnsweredNoPassword);
  EXPECT_EQ(write("demo", "demo1234"), true);
  EXPECT_EQ(read("demo"), std::optional<std::string>("demo1234"));
  EXPECT_NE(store_->callerThread(), std::this_thread::get_id()) << "the store is never asked on the main queue";

  bool deleted = false;
  keychain_->deletePassword("cn.quelmo.test", "demo", [&](bool ok) { deleted = ok; });
  // Waits for a true result, so a deletion that reports failure also ends here, when the time runs
  // out.
  ASSERT_TRUE(main_->runUntil([&] { return deleted; }, kWait));
  EXPECT_EQ(read("demo"), kAnsweredNoPassword);
}

// The time-out is the one the keychain was made with; none above 0 gives
// the default of five seconds.
TEST_F(KeychainTest, AHangingStoreReadsAsNoPasswordAtTheTimeOutAndIsCancelled) {
  const struct {
    double handed;
    int answeredAfterMs;
  } cases[] = {{5.0, 5000}, {1.5, 1500}, {0.0, 5000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.handed);
    // Each case makes its own keychain over the shared store, since the fixture's is fixed at 5.0
    // seconds.
    const Keychain keychain(store_, c.handed);
    store_->hang();
    int calls = 0;
    // Starts as a text so that a delivered "no password" can be told from a callback that never
    // ran.
    std::optional<std::string> answer = "unset";
    keychain.passwordForService("cn.quelmo.test", "demo", [&](std::optional<std::string> p) {
      ++calls;
      answer = p;
    });
    // The main queue goes on meanwhile.
    bool ranMeanwhile = false;
    main_->async([&] { ranMeanwhile = true; });
    main_->runUntilIdle();
    EXPECT_TRUE(ranMeanwhile);
    EXPECT_EQ(calls, 0);

    // Stops one millisecond short. With 1.5 seconds handed in, the clock moves 1499 ms and nothing
    // may arrive; the next single millisecond makes it 1500 and the answer is due.
    clock_->advance(std::chrono::milliseconds(c.answeredAfterMs - 1));
    main_->runUntilIdle();
    EXPECT_EQ(calls, 0) << "not before the time-out";
    clock_->advance(std::chrono::milliseconds(1));
    main_->runUntilIdle();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(answer, std::nullopt);
    EXPECT_TRUE(store_->lastCancelled());

    // A late answer from the store is not delivered a second time.
    store_->release();
    // Also clears the way for the next case, which makes the same store hang again and must not
    // catch this call still inside it.
    ASSERT_TRUE(testsupport::settleKeychain(*main_));
    main_->runUntilIdle();
    EXPECT_EQ(calls, 1);
  }
}

TEST_F(KeychainTest, AFailedWriteIsLoggedWithoutThePassword) {
  LogCapture log;
  store_->refuseWrites = true;
  EXPECT_EQ(write("trader2", "Secret-42"), false);
  // At least one, since the hook also sees errors logged by others while the capture lives.
  EXPECT_GE(log.errors(), 1);
  // Shows that the record about this write was caught; without it, the check for the password
  // would pass on an empty log.
  EXPECT_TRUE(log.anyContains("trader2"));
  EXPECT_FALSE(log.anyContains("Secret-42"));
}

// ---- the Secret Service store

bool keyringExpected() {
  const char* v = std::getenv("QUELMO_TEST_KEYRING");
  return v && std::string(v) == "1";
}

class SecretServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp() keeps the test body from running, so no test of this fixture touches a
    // user's own keyring by accident.
    if (!keyringExpected()) GTEST_SKIP() << "needs a private keyring: run under scripts/with-test-keyring.sh";
  }
  // A name of this process's own, so concurrent runs share no entry.
  static std::string account(const char* what) { return std::string(what) + "-" + std::to_string(::getpid()); }
};

TEST_F(SecretServiceTest, StoresReplacesReadsAndDeletes) {
  platform::SecretServiceStore store;
  const auto name = account("roundtrip");
  std::string error;
  EXPECT_EQ(store.password("cn.quelmo.test", name, nullptr), std::nullopt);
  ASSERT_TRUE(store.setPassword("cn.quelmo.test", name, "first 密码", nullptr, &error)) << error;
  EXPECT_EQ(store.password("cn.quelmo.test", name, nullptr), std::optional<std::string>("first 密码"));
  // Writing again under the same service and account must replace the entry; the read below would
  // otherwise be free to find the first text.
  ASSERT_TRUE(store.setPassword("cn.quelmo.test", name, "second", nullptr, &error)) << error;
  EXPECT_EQ(store.password("cn.quelmo.test", name, nullptr), std::optional<std::string>("second"));
  EXPECT_EQ(store.password("cn.quelmo.other", name, nullptr), std::nullopt) << "entries are per service";
  ASSERT_TRUE(store.setPassword("cn.quelmo.test", name, "", nullptr, &error)) << error;
  EXPECT_EQ(store.password("cn.quelmo.test", name, nullptr), std::optional<std::string>(""))
      << "the store keeps an empty text; callers decide what it means";
  ASSERT_TRUE(store.deletePassword("cn.quelmo.test", name, nullptr, &error)) << error;
  EXPECT_EQ(store.password("cn.quelmo.test", name, nullptr), std::nullopt);
  EXPECT_TRUE(store.deletePassword("cn.quelmo.test", name, nullptr, &error)) << "deleting nothing is fine";
}

// Locks the default keyring: only in a keyring of its own (see below).
void checkLockedKeyring() {
  platform::SecretServiceStore store;
  const std::string name = "locked";
  std::string error;
  ASSERT_TRUE(store.setPassword("cn.quelmo.test", name, "before-lock", nullptr, &error)) << error;
  // Proves that the entry can be read before the lock, so that its absence afterwards comes from
  // the lock.
  ASSERT_EQ(store.password("cn.quelmo.test", name, nullptr), std::optional<std::string>("before-lock"));

  GError* gerror = nullptr;
  SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &gerror);
  ASSERT_NE(service, nullptr) << (gerror ? gerror->message : "");
  SecretCollection* collection =
      secret_collection_for_alias_sync(service, "default", SECRET_COLLECTION_NONE, nullptr, &gerror);
  ASSERT_NE(collection, nullptr);
  GList* objects = g_list_append(nullptr, collection);
  secret_service_lock_sync(service, objects, nullptr, nullptr, &gerror);
  // Frees the list cells only; the collection still holds its reference, which is dropped
  // separately below.
  g_list_free(objects);
  ASSERT_EQ(gerror, nullptr) << gerror->message;
  g_object_unref(collection);
  g_object_unref(service);

  EXPECT_EQ(store.password("cn.quelmo.test", name, nullptr), std::nullopt) << "no prompt: locked reads as absent";
  EXPECT_FALSE(store.setPassword("cn.quelmo.test", name, "after-lock", nullptr, &error));
  EXPECT_NE(error.find("locked"), std::string::npos) << error;
  EXPECT_FALSE(store.deletePassword("cn.quelmo.test", name, nullptr, &error)) << "deleting would prompt";
}

TEST_F(SecretServiceTest, ALockedKeyringReadsAsNoPasswordAndRefusesWrites) {
  // Set only for the inner run started below. It stops that run from starting yet another one.
  if (std::getenv("QUELMO_KEYCHAIN_LOCKED_RUN")) {
    checkLockedKeyring();
    return;
  }
  // Locking the shared test keyring would disturb the tests running beside
  // this one: the check runs again in a private keyring of its own.
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::string command = "env -u QUELMO_TEST_KEYRING_BUS QUELMO_KEYCHAIN_LOCKED_RUN=1 '" QUELMO_SOURCE_DIR
                              "/scripts/with-test-keyring.sh' '" +
                              self + "' --gtest_filter=SecretServiceTest.ALockedKeyringReadsAsNoPasswordAndRefusesWrites";
  EXPECT_EQ(std::system(command.c_str()), 0);
}

// Without a session bus. In a process of its own: the session bus, once
// found, stays for the life of a process.
void checkWithoutBus() {
  setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quelmo-no-bus", 1);
  auto store = std::make_shared<platform::SecretServiceStore>();
  std::string error;
  bool ok = store->password("cn.quelmo.test", "demo", nullptr) == std::nullopt;
  // Once ok is false the short circuit skips the later store calls and waits.
  ok = ok && !store->setPassword("cn.quelmo.test", "demo", "demo1234", nullptr, &error);
  ok = ok && !error.empty() && error.find("demo1234") == std::string::npos;

  // Through the keychain: an answer with no password, the write logged
  // without the password.
  auto main = platform::PumpedMainQueue::create();
  platform::setMainQueue(main);
  const Keychain keychain(store);
  LogCapture log;
  std::optional<bool> wrote;
  std::optional<std::optional<std::string>> read;
  keychain.setPassword("cn.quelmo.test", "demo", "demo1234", [&](bool w) { wrote = w; });
  keychain.passwordForService("cn.quelmo.test", "demo", [&](std::optional<std::string> p) { read = p; });
  ok = ok && main->runUntil([&] { return wrote.has_value() && read.has_value(); }, kWait);
  ok = ok && wrote == false && read == kAnsweredNoPassword;
  ok = ok && log.errors() >= 1 && !log.anyContains("demo1234");
  // Ends the process at once, without destructors or exit handlers, so the replaced main queue
  // needs no restoring.
  std::_Exit(ok ? 0 : 1);
}

TEST(SecretServiceUnreachable, NoBusReadsAsNoPasswordAndWritesFailLogged) {
  // This style runs the binary anew for the child instead of only forking, so the child does not
  // inherit a session bus that an earlier test found.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(checkWithoutBus(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
