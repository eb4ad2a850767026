#pragma once

// Transient notices in the status bar: one short line at the bar's right
// end, optionally with a success or failure icon, that slides down into
// place (0.3 s), stays 5 s and slides down out (0.3 s). Notices posted
// meanwhile wait and come newest first, urgent ones (what became of the
// user's own data) before the others; while the status bar is hidden none
// is kept or shown. One window for the whole application, made on first use
// and kept until released.
//
//   JWStatusBarWindow::displayMessage("已分享到微信");
//   JWStatusBarWindow::displayMessage(JWStatusMessage("分享失败", JWStatusMessageTypeFailure));
//
// Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "platform/ObserverToken.h"
#include "ui/kit/JWStatusMessage.h"
#include "ui/uikit/ImageView.h"
#include "ui/uikit/Label.h"
#include "ui/uikit/Window.h"

class JWStatusBarWindow : public uikit::Window {
 public:
  static constexpr double kLevel = uikit::kWindowLevelStatusBar + 1;
  static constexpr double kBackgroundLevel = uikit::kWindowLevelStatusBar - 1;
  static constexpr double kSlideDuration = 0.3;
  static constexpr double kShowDuration = 5.0;
  static constexpr double kFadeDuration = 0.5;

  static const std::shared_ptr<JWStatusBarWindow>& sharedOverlay();
  // A plain line (no icon), or a notice as it is.
  static void displayMessage(const std::string& text);
  static void displayMessage(const JWStatusMessage& message);
  // Drops the waiting notices and hides the windows at once; a notice on its
  // way out still ends (unseen) when its time comes.
  static void hide();
  // While set, no waiting notice is started.
  static void disableToAppear(bool disabled);
  // Hides the window and lets it go with its notices, its labels' state and
  // the hold; the next use makes a new one. The program keeps one for its
  // whole run; whoever ends a main queue before the process ends releases
  // it with the queue, as the delayed calls that would bring its notices
  // down end with that queue.
  static void releaseSharedOverlay();

  ~JWStatusBarWindow() override;

  // Queues a notice and starts it when a label is free.
  void setDisplayMessage(const JWStatusMessage& message);
  void showNextMessage();
  void setupLabelReadyAppear(const std::shared_ptr<uikit::Label>& label);
  void disappearWithAnimationLabel(const std::shared_ptr<uikit::Label>& label);
  // Fades both windows out (true, also dropping the waiting notices) or in.
  void dismissSelf(bool hide);

  bool isDisabled() const { return disabled_; }
  const std::vector<JWStatusMessage>& waitingMessages() const { return queue_; }
  // The two labels; a label's tag is 1 while it shows a notice.
  const std::shared_ptr<uikit::Label>& messageLabel(int index) const { return labels_[index & 1]; }
  const std::shared_ptr<uikit::ImageView>& iconView() const { return icon_; }
  const std::shared_ptr<uikit::Window>& backgroundWindow() const { return background_; }
  uikit::Rect shownFrame() const { return shownFrame_; }
  uikit::Rect frameBeforeAppearing() const { return beforeFrame_; }
  uikit::Rect frameAfterDisappearing() const { return afterFrame_; }

  void drawRect(uikit::GraphicsContext& context, const uikit::Rect& rect) override;

 private:
  JWStatusBarWindow();
  void build();
  void hideAtOnce();

  std::shared_ptr<uikit::Window> background_;
  std::shared_ptr<uikit::ImageView> icon_;
  std::shared_ptr<uikit::Label> labels_[2];
  uikit::Rect shownFrame_;
  uikit::Rect beforeFrame_;
  uikit::Rect afterFrame_;
  std::vector<JWStatusMessage> queue_;
  bool disabled_ = false;
  platform::ObserverToken statusBarObserver_;
};
