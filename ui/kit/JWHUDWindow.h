#pragma once

// A modal progress overlay: a window over the whole screen that blocks every
// touch to the application and shows, in a centred panel, a title, a
// spinning wheel, a line of tips and a close button. The close button ends
// it and says so in the status bar ("取消行情切换"); the one who showed it is
// not told. At most one exists at a time: made by sharedOverlay() and
// released when dismissed. It lies above the status-bar notices and below
// the alerts. Main thread only.

#include <memory>
#include <string>

#include "ui/kit/JWActivityIndicatorView.h"
#include "ui/uikit/Button.h"
#include "ui/uikit/Label.h"
#include "ui/uikit/Window.h"

class JWHUDWindow : public uikit::Window {
 public:
  static constexpr double kLevel = uikit::kWindowLevelStatusBar + 3;

  // The overlay, made (hidden) when there is none.
  static std::shared_ptr<JWHUDWindow> sharedOverlay();
  // True while any window of the application is an overlay.
  static bool existHUD();
  static void releaseHUDWindow();

  // Whatever the frame, the overlay covers the main screen.
  explicit JWHUDWindow(const uikit::Rect& frame = {});

  const std::string& title() const { return title_; }
  void setTitle(const std::string& title);
  const std::string& tipsMessage() const { return tipsMessage_; }
  void setTipsMessage(const std::string& tipsMessage);
  const std::shared_ptr<uikit::View>& contentView() const { return contentView_; }
  const std::shared_ptr<uikit::Label>& titleLabel() const { return titleLabel_; }
  const std::shared_ptr<uikit::Label>& tipsLabel() const { return tipsLabel_; }
  const std::shared_ptr<JWActivityIndicatorView>& activityIndicator() const { return indicator_; }
  const std::shared_ptr<uikit::Button>& closeButton() const { return closeButton_; }

  void show();
  // Hides it and releases the shared overlay.
  void dismiss();

  // Touches that reach the overlay end here.
  void touchesBegan(const uikit::TouchList&) override {}
  void touchesMoved(const uikit::TouchList&) override {}
  void touchesEnded(const uikit::TouchList&) override {}
  void touchesCancelled(const uikit::TouchList&) override {}

 private:
  void handleCloseButton();

  std::string title_;
  std::string tipsMessage_;
  std::shared_ptr<uikit::View> contentView_;
  std::shared_ptr<uikit::Label> titleLabel_;
  std::shared_ptr<uikit::Label> tipsLabel_;
  std::shared_ptr<JWActivityIndicatorView> indicator_;
  std::shared_ptr<uikit::Button> closeButton_;
};
