/*
 * Turns Qt's application-state events into delegate calls and notifications. The constructor puts
 * an event filter on the application object, if there is one by then; the filter hands each new
 * state to changed(), which compares it with the stored one to choose the reports to make. Since
 * changed() may also be called directly, a state reported that way is dropped when Qt's event
 * repeats it.
 */
#include "ui/uikit/ApplicationLifeCycle.h"

#include <QCoreApplication>
#include <QEvent>
#include <QApplicationStateChangeEvent>

#include "platform/ApplicationNotifications.h"
#include "platform/NotificationCenter.h"

namespace uikit {

ApplicationLifeCycle::ApplicationLifeCycle(ApplicationLifeCycleDelegate& delegate) : delegate_(delegate) {
  if (auto* app = QCoreApplication::instance()) app->installEventFilter(this);
}

ApplicationLifeCycle::~ApplicationLifeCycle() {
  if (auto* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

bool ApplicationLifeCycle::eventFilter(QObject* watched, QEvent* event) {
  // A filter on the application object also sees events bound for other objects, hence the check
  // of the receiver.
  if (watched == QCoreApplication::instance() && event->type() == QEvent::ApplicationStateChange)
    changed(static_cast<QApplicationStateChangeEvent*>(event)->applicationState());
  return QObject::eventFilter(watched, event);
}

void ApplicationLifeCycle::changed(Qt::ApplicationState state) {
  if (state == state_) return;
  const Qt::ApplicationState previous = state_;
  // Stored before the reports, so that a delegate calling back into changed() is compared with the
  // new state.
  state_ = state;
  switch (state) {
    case Qt::ApplicationActive:
      if (previous == Qt::ApplicationHidden || previous == Qt::ApplicationSuspended) willEnterForeground();
      didBecomeActive();
      break;
    case Qt::ApplicationInactive:
      if (previous == Qt::ApplicationActive) willResignActive();
      break;
    case Qt::ApplicationHidden:
    case Qt::ApplicationSuspended:
      if (previous == Qt::ApplicationActive) willResignActive();
      // Active to Hidden reports resigning, then the background; Hidden to Suspended reports
      // nothing, as the program is in the background already.
      if (previous != Qt::ApplicationHidden && previous != Qt::ApplicationSuspended) didEnterBackground();
      break;
  }
}

void ApplicationLifeCycle::willResignActive() {
  delegate_.applicationWillResignActive();
  platform::NotificationCenter::defaultCenter().post(platform::UIApplicationWillResignActiveNotification);
}

void ApplicationLifeCycle::didEnterBackground() {
  delegate_.applicationDidEnterBackground();
  platform::NotificationCenter::defaultCenter().post(platform::UIApplicationDidEnterBackgroundNotification);
}

void ApplicationLifeCycle::willEnterForeground() {
  delegate_.applicationWillEnterForeground();
  platform::NotificationCenter::defaultCenter().post(platform::UIApplicationWillEnterForegroundNotification);
}

void ApplicationLifeCycle::didBecomeActive() {
  delegate_.applicationDidBecomeActive();
  platform::NotificationCenter::defaultCenter().post(platform::UIApplicationDidBecomeActiveNotification);
}

}  // namespace uikit
