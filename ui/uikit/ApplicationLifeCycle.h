#pragma once

// The phone's application life cycle on the desktop. Qt's application state
// follows the window: active while it has the focus, inactive while another
// window has it, hidden or suspended while the desktop hides it. Each change
// of state becomes the application delegate's calls as the phone's platform
// makes them, each followed by the platform's notification of the same name
// on the default centre (platform/ApplicationNotifications.h). The state
// comes as Qt's application-state event to the application object. Main
// thread only.

#include <QObject>

namespace uikit {

class ApplicationLifeCycleDelegate {
 public:
  virtual void applicationWillResignActive() = 0;
  virtual void applicationDidEnterBackground() = 0;
  virtual void applicationWillEnterForeground() = 0;
  virtual void applicationDidBecomeActive() = 0;

 protected:
  ~ApplicationLifeCycleDelegate() = default;
};

class ApplicationLifeCycle final : public QObject {
 public:
  // Follows the application object's state from now until destroyed; the
  // delegate must outlive it.
  explicit ApplicationLifeCycle(ApplicationLifeCycleDelegate& delegate);
  ~ApplicationLifeCycle() override;
  ApplicationLifeCycle(const ApplicationLifeCycle&) = delete;
  ApplicationLifeCycle& operator=(const ApplicationLifeCycle&) = delete;

  // Reports a new state (a repeated one changes nothing). The first
  // activation is the launch's; a program whose window was already active
  // when it started following says so here.
  void changed(Qt::ApplicationState state);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void willResignActive();
  void didEnterBackground();
  void willEnterForeground();
  void didBecomeActive();

  ApplicationLifeCycleDelegate& delegate_;
  // Not yet active: the launch has not been reported.
  Qt::ApplicationState state_ = Qt::ApplicationInactive;
};

}  // namespace uikit
