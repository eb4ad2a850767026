/*
 * Turns the wish to keep the screen lit into Inhibit and UnInhibit calls on the bus. setInhibited
 * notes the wish and starts a request; the reply arrives later in answered, which keeps the cookie
 * needed for the release, or releases at once if the wish has gone meanwhile. The state is idle,
 * waiting (pending) or holding (cookie), with at most one request open. The destructor takes the
 * same path, but waits for the reply and the release.
 */
#include "ui/uikit/ScreenSaverInhibitor.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

#include "platform/Log.h"

namespace uikit {

namespace {

constexpr const char* kSaverService = "org.freedesktop.ScreenSaver";
constexpr const char* kSaverPath = "/org/freedesktop/ScreenSaver";
// A reply this late leaves the saver as it was; at exit it bounds the wait.
constexpr int kInhibitTimeoutMs = 3000;
// At exit the release must be out before the connection closes.
constexpr int kReleaseAtExitTimeoutMs = 1000;

QDBusMessage saverCall(const char* method) {
  return QDBusMessage::createMethodCall(kSaverService, kSaverPath, kSaverService, method);
}

// Nobody to ask: the desktop has no such service here, which is ordinary.
bool isAbsence(const QDBusError& error) {
  return error.type() == QDBusError::ServiceUnknown || error.type() == QDBusError::Disconnected ||
         error.type() == QDBusError::NoServer;
}

}  // namespace

struct ScreenSaverInhibitor::State {
  std::string reason;
  std::string busAddress;
  std::optional<QDBusConnection> bus;
  // What was last asked for, which may differ from what the service has granted so far.
  bool wanted = false;
  std::optional<std::uint32_t> cookie;
  std::optional<QDBusPendingCall> pending;
  bool reported = false;
  bool attached = false;
  std::function<void(bool)> previousHandler;
  // Parent of the reply watchers: gone with the inhibitor, so a late reply
  // reaches nothing.
  std::unique_ptr<QObject> context = std::make_unique<QObject>();

  QDBusConnection& connection() {
    if (!bus) {
      bus = busAddress.empty() ? QDBusConnection::sessionBus()
                               : QDBusConnection::connectToBus(QString::fromStdString(busAddress),
                                                               QStringLiteral("quelmo-screen-saver"));
    }
    return *bus;
  }

  // One line for the life of the program: the switch goes on and off often.
  void report(const QDBusError& error, bool connected) {
    if (reported) return;
    reported = true;
    const std::string name = error.name().toStdString(), text = error.message().toStdString();
    if (!connected) {
      LOG_INFO("screen saver not held off: no session bus ({}: {})", name, text);
    } else if (isAbsence(error)) {
      LOG_INFO("screen saver not held off: no {} service ({}: {})", kSaverService, name, text);
    } else {
      LOG_WARN("screen saver not held off: {} answered {}: {}", kSaverService, name, text);
    }
  }

  void request() {
    auto& bus = connection();
    if (!bus.isConnected()) {
      report(bus.lastError(), false);
      return;
    }
    auto message = saverCall("Inhibit");
    message << QCoreApplication::applicationName() << QString::fromStdString(reason);
    pending = bus.asyncCall(message, kInhibitTimeoutMs);
    auto* watcher = new QDBusPendingCallWatcher(*pending, context.get());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context.get(), [this, watcher] {
      watcher->deleteLater();
      // The destructor may already have handled this reply and cleared pending; a second answered
      // would then read an empty optional.
      if (pending) answered(false);
    });
  }

  void answered(bool leaving) {
    const QDBusPendingReply<std::uint32_t> reply = *pending;
    pending.reset();
    if (reply.isError()) {
      report(reply.error(), connection().isConnected());
      return;
    }
    cookie = reply.value();
    // Given up while the service was answering.
    if (!wanted) release(leaving);
  }

  void release(bool leaving) {
    auto message = saverCall("UnInhibit");
    message << *cookie;
    // Cleared without waiting for an answer: from here isHeld is false, and a later switch-on asks
    // anew.
    cookie.reset();
    if (leaving) {
      connection().call(message, QDBus::Block, kReleaseAtExitTimeoutMs);
    } else {
      connection().send(message);
    }
  }
};

ScreenSaverInhibitor::ScreenSaverInhibitor(std::string reason, std::string busAddress)
    : state_(std::make_unique<State>()) {
  state_->reason = std::move(reason);
  state_->busAddress = std::move(busAddress);
}

ScreenSaverInhibitor::~ScreenSaverInhibitor() {
  auto& s = *state_;
  // The handler goes first, as it captures this object. With wanted false, a grant still on its
  // way is released by answered as soon as it is read.
  if (s.attached) IdleTimer::setHandler(std::move(s.previousHandler));
  s.wanted = false;
  if (s.pending) {
    s.pending->waitForFinished();
    s.answered(true);
  } else if (s.cookie) {
    s.release(true);
  }
  s.context.reset();
  // Closes a connection opened for a given address; the session bus connection is shared by the
  // process and stays.
  if (s.bus && !s.busAddress.empty()) QDBusConnection::disconnectFromBus(s.bus->name());
}

void ScreenSaverInhibitor::attachToIdleTimer() {
  auto& s = *state_;
  auto previous = IdleTimer::setHandler([this](bool disabled) { setInhibited(disabled); });
  // On a second attach the handler returned may be this object's own; keeping it would make the
  // destructor put back a handler that points to a dead object.
  if (!s.attached) s.previousHandler = std::move(previous);
  s.attached = true;
  setInhibited(IdleTimer::isDisabled());
}

void ScreenSaverInhibitor::setInhibited(bool inhibited) {
  auto& s = *state_;
  s.wanted = inhibited;
  if (inhibited) {
    // While a reply is outstanding just the wish changes: on, off and on again before it comes
    // sends one Inhibit and keeps its cookie. After a failure both are empty, so the next
    // switch-on tries again.
    if (!s.cookie && !s.pending) s.request();
  } else if (s.cookie) {
    s.release(false);
  }
}

bool ScreenSaverInhibitor::isHeld() const { return state_->cookie.has_value(); }

}  // namespace uikit
