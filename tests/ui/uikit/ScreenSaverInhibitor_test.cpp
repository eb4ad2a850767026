/*
 * Runs the inhibitor against a fake screen saver service on a D-Bus daemon started for the
 * fixture. Turning on the idle timer's switch, or calling the inhibitor directly, sends Inhibit;
 * the fake records the call on its own thread and answers with a cookie. The test turns Qt's event
 * loop until that answer shows, then checks that the release carries the same cookie. The last
 * test uses no fake: it gives the inhibitor a bus without the service, or no bus, and counts the
 * log lines.
 */
#include "ui/uikit/ScreenSaverInhibitor.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QThread>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/Log.h"
#include "tests/support/ChildProcess.h"
#include "tests/ui/support/UiTest.h"
#include "ui/uikit/IdleTimer.h"

using uikit::IdleTimer;
using uikit::ScreenSaverInhibitor;

namespace {

const QString kSaverName = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kSaverObject = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString kFakeConnection = QStringLiteral("fake-screen-saver");
constexpr const char* kReason = "Keeping the screen lit";

// The suites' private session bus (scripts/with-test-keyring.sh): never the
// user's, whose screen saver is real. Only looked at, never given a name.
bool privateBus() {
  const char* v = std::getenv("QUELMO_TEST_KEYRING");
  // Unset, or set to anything but "1", means no; the case that needs the session bus is then
  // passed over, not failed.
  return v && std::string(v) == "1";
}

// Turns Qt's event loop until `done` holds or ten seconds pass.
bool pumpUntil(const std::function<bool()>& done) {
  QElapsedTimer timer;
  timer.start();
  // The condition is tested before the clock and before any events run, so one that already holds
  // returns true without turning the loop.
  while (!done()) {
    if (timer.elapsed() > 10000) return false;
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Turns it for a while, for what must not happen.
void pumpFor(int ms) {
  QElapsedTimer timer;
  timer.start();
  // The ten-second limit in pumpUntil also applies here, so a longer wait would be cut short
  // without notice.
  pumpUntil([&] { return timer.elapsed() >= ms; });
}

// The freedesktop service as a desktop gives it, on a connection and a thread
// of its own, so a release that waits on the main thread finds it awake.
// Answers Inhibit with a new cookie, or keeps its answers until told.
class FakeScreenSaver final : public QDBusVirtualObject {
 public:
  struct Call {
    QString method;
    QString signature;
    QString application;
    QString reason;
    // The cookie given out for Inhibit, or the one handed back for UnInhibit, so a test can
    // compare the two directly. It stays 0 for a call the fake rejects.
    uint cookie = 0;
  };

  explicit FakeScreenSaver(QDBusConnection connection) : connection_(std::move(connection)) {}

  QString introspect(const QString&) const override {
    return QStringLiteral(
        "<interface name=\"org.freedesktop.ScreenSaver\">"
        "<method name=\"Inhibit\"><arg type=\"s\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
        "<arg type=\"u\" direction=\"out\"/></method>"
        "<method name=\"UnInhibit\"><arg type=\"u\" direction=\"in\"/></method>"
        "</interface>");
  }

  bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override {
    // Returning false tells QtDBus the message was not handled here.
    if (message.interface() != kSaverName) return false;
    const auto args = message.arguments();
    // Calls arrive on the fake's thread while the test reads from the main thread, so the lock
    // covers the record, the held replies and the cookie counter.
    std::lock_guard lock(mutex_);
    Call call{message.member(), message.signature(), {}, {}, 0};
    QDBusMessage reply;
    // Matching the signature first guarantees that the arguments indexed below exist.
    if (call.method == "Inhibit" && call.signature == "ss") {
      call.application = args[0].toString();
      call.reason = args[1].toString();
      call.cookie = nextCookie_++;
      reply = message.createReply(QVariant::fromValue(call.cookie));
    } else if (call.method == "UnInhibit" && call.signature == "u") {
      call.cookie = args[0].toUInt();
      reply = message.createReply();
    } else {
      reply = message.createErrorReply(QDBusError::InvalidArgs, "not a ScreenSaver call");
    }
    // Recorded before the reply is sent, so once the inhibitor has its answer, calls() already
    // lists the call. Rejected calls are recorded too, and so upset the counts the tests expect.
    calls_.push_back(call);
    if (holding_) {
      held_.push_back(reply);
    } else {
      connection_.send(reply);
    }
    return true;
  }

  std::vector<Call> calls() {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  void holdAnswers() {
    std::lock_guard lock(mutex_);
    holding_ = true;
  }
  void sendHeldAnswers() {
    std::lock_guard lock(mutex_);
    holding_ = false;
    // Replies leave in the order their calls came, and later calls are answered at once again.
    for (const auto& reply : held_) connection_.send(reply);
    held_.clear();
  }

 private:
  QDBusConnection connection_;
  std::mutex mutex_;
  std::vector<Call> calls_;
  std::vector<QDBusMessage> held_;
  bool holding_ = false;
  // Each Inhibit gets a new number, 41 and then 42, so releasing an earlier round's cookie cannot
  // pass for the current one.
  uint nextCookie_ = 41;
};

// Leaves the idle timer as it found it: off, with no handler.
class IdleTimerReset {
 public:
  ~IdleTimerReset() {
    // The handler goes first, so switching the timer off afterwards does not call into a handler
    // whose captures may be gone.
    IdleTimer::setHandler(nullptr);
    IdleTimer::setDisabled(false);
  }
};

// A session bus of the fixture's own, with the fake service on it: the
// suites run side by side on one test session bus, where two fakes would
// take each other's calls.
class ScreenSaverInhibitorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    uitest::application();
    ASSERT_TRUE(bus_.started()) << "dbus-daemon did not start";
    ASSERT_TRUE(bus_.waitForOutput(
        [&](const std::string& out, const std::string&) {
          // The address is taken only once its newline has arrived, so output that comes in pieces
          // cannot yield half an address.
          const auto end = out.find('\n');
          if (end == std::string::npos) return false;
          address_ = out.substr(0, end);
          return true;
        },
        std::chrono::seconds(10)))
        << "dbus-daemon gave no address";
    thread_.start();
    auto connection = QDBusConnection::connectToBus(QString::fromStdString(address_), kFakeConnection);
    ASSERT_TRUE(connection.isConnected()) << connection.lastError().message().toStdString();
    fake_ = new FakeScreenSaver(connection);
    // Moved before it is registered, so that calls are delivered on the fake's thread from the
    // first one. The object must have no parent to be moved.
    fake_->moveToThread(&thread_);
    ASSERT_TRUE(connection.registerVirtualObject(kSaverObject, fake_));
    // The name is claimed after the object is in place, so a caller who finds the service also
    // finds something to answer.
    ASSERT_TRUE(connection.registerService(kSaverName)) << connection.lastError().message().toStdString();
  }

  void TearDown() override {
    // GoogleTest runs TearDown even when an assertion in SetUp failed, so the fake may not exist
    // yet.
    if (fake_) {
      QDBusConnection connection(kFakeConnection);
      connection.unregisterService(kSaverName);
      connection.unregisterObject(kSaverObject);
    }
    QDBusConnection::disconnectFromBus(kFakeConnection);
    thread_.quit();
    // The thread must have ended before the fake is deleted, or a call could still be running
    // inside it.
    thread_.wait();
    delete fake_;
  }

  std::size_t callCount() { return fake_->calls().size(); }

  testsupport::ChildProcess bus_{
      {QStandardPaths::findExecutable("dbus-daemon").toStdString(), "--session", "--nofork", "--print-address"}};
  std::string address_;
  IdleTimerReset reset_;
  QThread thread_;
  FakeScreenSaver* fake_ = nullptr;
};

TEST_F(ScreenSaverInhibitorTest, TheSwitchHoldsTheSaverOffWithTheAppsNameUntilItGoesOff) {
  ScreenSaverInhibitor inhibitor(kReason, address_);
  inhibitor.attachToIdleTimer();
  pumpFor(50);
  EXPECT_EQ(callCount(), 0u) << "the switch is off: nothing to ask";

  // Twice, so a release of a stale cookie shows.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    // Each round adds two calls: round 0 goes from 0 to 2 with cookie 41, round 1 from 2 to 4 with
    // cookie 42.
    const std::size_t before = callCount();
    IdleTimer::setDisabled(true);
    ASSERT_TRUE(pumpUntil([&] { return inhibitor.isHeld(); }));
    auto calls = fake_->calls();
    ASSERT_EQ(calls.size(), before + 1);
    const auto inhibit = calls.back();
    EXPECT_EQ(inhibit.method, "Inhibit");
    EXPECT_FALSE(QCoreApplication::applicationName().isEmpty());
    EXPECT_EQ(inhibit.application, QCoreApplication::applicationName());
    EXPECT_EQ(inhibit.reason, kReason);

    IdleTimer::setDisabled(false);
    // Checked without turning the loop: the inhibitor stops counting as held at once, while the
    // release may still be on its way.
    EXPECT_FALSE(inhibitor.isHeld());
    ASSERT_TRUE(pumpUntil([&] { return callCount() == before + 2; }));
    const auto release = fake_->calls().back();
    EXPECT_EQ(release.method, "UnInhibit");
    EXPECT_EQ(release.signature, "u");
    EXPECT_EQ(release.cookie, inhibit.cookie);
  }
  pumpFor(50);
  EXPECT_EQ(callCount(), 4u);
}

TEST_F(ScreenSaverInhibitorTest, GoingOffBeforeTheAnswerReleasesTheCookieOnceItComes) {
  ScreenSaverInhibitor inhibitor(kReason, address_);
  fake_->holdAnswers();
  inhibitor.setInhibited(true);
  // Asking again while the first answer is outstanding must not send a second Inhibit, whose
  // cookie would also need releasing.
  inhibitor.setInhibited(true);
  // The service must have received the request before the switch goes off; otherwise the test
  // would not cover an answer that comes too late.
  ASSERT_TRUE(pumpUntil([&] { return callCount() == 1; }));
  inhibitor.setInhibited(false);
  EXPECT_FALSE(inhibitor.isHeld());

  fake_->sendHeldAnswers();
  ASSERT_TRUE(pumpUntil([&] { return callCount() == 2; }));
  // Leaves time for a surplus call, or for the late answer to mark the inhibitor as held.
  pumpFor(50);
  const auto calls = fake_->calls();
  ASSERT_EQ(calls.size(), 2u) << "one Inhibit while asking, one release";
  EXPECT_EQ(calls[0].method, "Inhibit");
  EXPECT_EQ(calls[1].method, "UnInhibit");
  EXPECT_EQ(calls[1].cookie, calls[0].cookie);
  EXPECT_FALSE(inhibitor.isHeld());
}

TEST_F(ScreenSaverInhibitorTest, LeavingReleasesTheInhibitionAndGivesBackTheHandler) {
  struct Case {
    const char* name;
    bool waitForTheAnswer;
  };
  const Case cases[] = {
      {"held", true},
      {"still asking", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<bool> told;
    IdleTimer::setHandler([&](bool disabled) { told.push_back(disabled); });
    const std::size_t before = callCount();
    {
      ScreenSaverInhibitor inhibitor(kReason, address_);
      inhibitor.attachToIdleTimer();
      IdleTimer::setDisabled(true);
      // In the second case the inhibitor is destroyed before the loop has turned, so its
      // destructor has to obtain the cookie and release it while the main thread waits.
      if (c.waitForTheAnswer) {
        ASSERT_TRUE(pumpUntil([&] { return inhibitor.isHeld(); }));
      }
    }
    // No turn of the loop: the release is out when the program has left.
    const auto calls = fake_->calls();
    ASSERT_EQ(calls.size(), before + 2);
    EXPECT_EQ(calls[before].method, "Inhibit");
    EXPECT_EQ(calls[before + 1].method, "UnInhibit");
    EXPECT_EQ(calls[before + 1].cookie, calls[before].cookie);

    IdleTimer::setDisabled(false);
    // A single entry also shows that the earlier switch to true went to the inhibitor's handler
    // and not to this one.
    EXPECT_EQ(told, std::vector<bool>{false}) << "the previous handler is back";
    // The handler refers to `told`, which ends with this pass of the loop.
    IdleTimer::setHandler(nullptr);
  }
}

// Records the inhibitor's log lines while alive.
class SaverLog {
 public:
  SaverLog() {
    platform::log::setFileLevel("ScreenSaverInhibitor", platform::log::kLevelInfo);
    id_ = platform::log::addRecordHook([this](const platform::log::Record& r) {
      // The hook is offered records from other sources too, so they are filtered by file name.
      if (r.file.find("ScreenSaverInhibitor.cpp") == std::string::npos) return;
      std::lock_guard lock(mutex_);
      lines_.push_back(r.message);
    });
  }
  ~SaverLog() {
    // The hook captures this object, so it is removed before the members it writes to are
    // destroyed.
    platform::log::removeRecordHook(id_);
    platform::log::clearFileLevel("ScreenSaverInhibitor");
  }
  std::vector<std::string> lines() {
    // Flushed before the lock is taken, because the hook needs the same mutex to store a line.
    platform::log::flush();
    std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  int id_;
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

TEST(ScreenSaverInhibitorAbsentTest, WithoutTheServiceTheSwitchStillWorksAndOneLineIsLogged) {
  uitest::application();
  IdleTimerReset reset;
  struct Case {
    const char* name;
    std::string busAddress;
    bool needsPrivateBus;
  };
  const Case cases[] = {
      {"nobody owns the name on the session bus", "", true},
      {"no bus at all", "unix:path=/nonexistent/quelmo-no-bus", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needsPrivateBus && !privateBus()) continue;
    SaverLog log;
    {
      ScreenSaverInhibitor inhibitor(kReason, c.busAddress);
      inhibitor.attachToIdleTimer();
      IdleTimer::setDisabled(true);
      ASSERT_TRUE(pumpUntil([&] { return !log.lines().empty(); })) << "the absence is logged";
      // With the switch already on, this turns it off and on twice more: three requests in total,
      // yet one line is expected.
      for (const bool on : {false, true, false, true}) {
        IdleTimer::setDisabled(on);
        EXPECT_EQ(IdleTimer::isDisabled(), on) << "the switch is still kept";
        pumpFor(20);
        EXPECT_FALSE(inhibitor.isHeld());
      }
    }
    // Read after the inhibitor is gone, so a line logged while it is destroyed would count as
    // well.
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 1u) << "one line, however often the switch turns";
    EXPECT_NE(lines[0].find("screen saver not held off"), std::string::npos) << lines[0];
    // The loop above ends with the switch on, so it is turned off before the next case attaches
    // its own inhibitor.
    IdleTimer::setDisabled(false);
  }
}

}  // namespace
