#pragma once

// The one modal alert of the application. Every question to the user goes
// through it, and so do the two dialogs on the road of every order, which the
// trade screens build on it: the trade-password entry (content style 1,
// JWAlertViewPassword) and the order confirmation (styles 2 and 3,
// JWAlertViewOrder). A box 280 points wide with a title bar, a middle area by content
// style and a row of buttons, shown in a window of its own (level 1999) over
// one dimming window shared by all alerts (1998).
//
// All alerts pass through one shared queue: one is visible at a time; one
// shown while another is visible pushes that one aside, and when it closes
// the covered one comes back. An alert shown while a transition runs, while a
// button's handler runs, or while a trade password is on its way waits in the
// queue.
//
//   auto alert = std::make_shared<JWAlertView>("提示", "确定要退出登录吗?");
//   alert->setCornerRadius(8);
//   alert->addButtonWithTitle("取消", JWAlertViewButtonTypeCancel, nullptr);
//   alert->addButtonWithTitle("确定", JWAlertViewButtonTypeDefault, [](JWAlertView&) { logout(); });
//   alert->show();
//
// The desktop's keys: the alert keeps a key focus of its own among its
// buttons, shown as a ring and starting on the default button, and leaves
// the screen below its first responder. Return, keypad Enter and Space press
// the focused button (not a held key's repeats), Tab and Shift+Tab move the
// focus (through a field of the style's own too), Escape presses the cancel
// button; a one-button alert closes on any of them.
//
// Alerts are owned by std::shared_ptr (the queue and the alert's window keep a
// shown one alive). Every transition's end keeps its alert alive, and one that
// ends for an alert dismissed meanwhile does nothing. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ObserverToken.h"
#include "ui/uikit/Button.h"
#include "ui/uikit/KeyFocus.h"
#include "ui/uikit/ImageView.h"
#include "ui/uikit/Label.h"
#include "ui/uikit/TextField.h"
#include "ui/uikit/View.h"
#include "ui/uikit/Window.h"

class JWAlertView;

// User default (bool): new orders are shown for confirmation before they are
// sent. The confirmation's check box writes it; the launch writes its default.
inline constexpr const char* kJWFirmOrder = "kJWFirmOrder";

// Posted for every alert, with the alert as object and no userInfo.
inline constexpr const char* QBAlertViewWillShowNotification = "QBAlertViewWillShowNotification";
inline constexpr const char* QBAlertViewDidShowNotification = "QBAlertViewDidShowNotification";
inline constexpr const char* QBAlertViewWillDismissNotification = "QBAlertViewWillDismissNotification";
inline constexpr const char* QBAlertViewDidDismissNotification = "QBAlertViewDidDismissNotification";

enum JWAlertViewContentStyle : int {
  JWAlertViewContentStyleMessage = 0,
  JWAlertViewContentStyleTradePassword = 1,
  JWAlertViewContentStyleOrderOperation = 2,
  JWAlertViewContentStyleNewOrder = 3,
  JWAlertViewContentStyleEmail = 4,
};

enum JWAlertViewTransitionStyle : int {
  JWAlertViewTransitionStyleSlideFromBottom = 0,
  JWAlertViewTransitionStyleSlideFromTop = 1,
  JWAlertViewTransitionStyleFade = 2,
  JWAlertViewTransitionStyleBounce = 3,
  JWAlertViewTransitionStyleDropDown = 4,
};

enum JWAlertViewBackgroundStyle : int {
  JWAlertViewBackgroundStyleGradient = 0,
  JWAlertViewBackgroundStyleSolid = 1,
};

enum JWAlertViewButtonType : int {
  JWAlertViewButtonTypeDefault = 0,
  JWAlertViewButtonTypeDestructive = 1,
  JWAlertViewButtonTypeCancel = 2,
  JWAlertViewButtonTypeBuy = 3,
  JWAlertViewButtonTypeSell = 4,
};

// One button of an alert.
struct QBAlertItem {
  std::string title;
  int type = JWAlertViewButtonTypeDefault;
  std::function<void(JWAlertView&)> action;  // may be empty
};

class JWAlertView : public uikit::View, public uikit::keyfocus::KeyFocusOwner {
 public:
  using Handler = std::function<void(JWAlertView&)>;

  // No title, no message (content style 0).
  JWAlertView();
  // Content style 0. An empty title or message counts as none.
  JWAlertView(std::string title, std::string message);
  // A content style without message; the styles of the trade screens' alerts
  // draw their middle area in their own classes.
  JWAlertView(std::string title, int contentStyle);
  // The e-mail confirmation (content style 4): a message line and an address.
  JWAlertView(std::string title, std::string message, std::string email);
  ~JWAlertView() override;

  // ---- content
  const std::string& title() const { return title_; }
  void setTitle(std::string title);
  const std::string& message() const { return message_; }
  void setMessage(std::string message);
  const std::string& email() const { return email_; }
  void setEmail(std::string email) { email_ = std::move(email); }
  int contentStyle() const { return contentStyle_; }
  // Only 0 to 4; anything else is refused (logged).
  int transitionStyle() const { return transitionStyle_; }
  void setTransitionStyle(int style);
  // Read once, when the dimming window is made; only 0 and 1.
  int backgroundStyle() const { return backgroundStyle_; }
  void setBackgroundStyle(int style);

  void setWillShowHandler(Handler h) { willShowHandler_ = std::move(h); }
  void setDidShowHandler(Handler h) { didShowHandler_ = std::move(h); }
  void setWillDismissHandler(Handler h) { willDismissHandler_ = std::move(h); }
  void setDidDismissHandler(Handler h) { didDismissHandler_ = std::move(h); }

  bool isVisible() const { return visible_; }

  // ---- look (every alert starts with the house values)
  uikit::Color viewBackgroundColor() const { return viewBackgroundColor_; }
  void setViewBackgroundColor(const uikit::Color& color);
  uikit::Color titleColor() const { return titleColor_; }
  void setTitleColor(const uikit::Color& color);
  uikit::Color messageColor() const { return messageColor_; }
  void setMessageColor(const uikit::Color& color);
  const uikit::Font& titleFont() const { return titleFont_; }
  void setTitleFont(const uikit::Font& font);
  const uikit::Font& messageFont() const { return messageFont_; }
  void setMessageFont(const uikit::Font& font);
  const uikit::Font& buttonFont() const { return buttonFont_; }
  void setButtonFont(const uikit::Font& font);
  // The box's corner radius (every caller passes 8); the alert view itself
  // keeps square corners.
  float cornerRadius() const { return cornerRadius_; }
  void setCornerRadius(float radius);
  float shadowRadius() const { return shadowRadius_; }
  void setShadowRadius(float radius);

  // ---- buttons, in the order added; add them before show().
  void addButtonWithTitle(std::string title, int type, Handler handler);
  const std::vector<QBAlertItem>& items() const { return items_; }

  // ---- showing
  void show();
  // With cleanup: also leaves the queue.
  void dismissAnimated(bool animated) { dismissAnimated(animated, true); }
  void dismissAnimated(bool animated, bool cleanup);

  // ---- the class's queue
  static const std::vector<std::shared_ptr<JWAlertView>>& sharedQueue();
  static std::shared_ptr<JWAlertView> currentAlertView();
  static bool isAnimating();
  // Dismisses every queued alert without animation and shows none of them
  // meanwhile: afterwards the queue is empty, no alert is visible and the
  // dimming window is gone.
  static void clearSharedQueue();
  // The dimming window, while there is one.
  static uikit::Window* backgroundWindow();

  // ---- parts, while the alert is on screen (else null or empty)
  const std::shared_ptr<uikit::Window>& alertWindow() const { return alertWindow_; }
  const std::shared_ptr<uikit::View>& containerView() const { return containerView_; }
  const std::shared_ptr<uikit::Label>& titleLabel() const { return titleLabel_; }
  const std::shared_ptr<uikit::Label>& messageLabel() const { return messageLabel_; }
  const std::shared_ptr<uikit::Label>& showyMessagelabel() const { return showyMessagelabel_; }
  const std::vector<std::shared_ptr<uikit::Button>>& buttons() const { return buttons_; }
  const std::shared_ptr<uikit::View>& middleView() const { return middleView_; }
  // ---- steps the alert's controller calls
  // Builds the box, its title bar, middle area and buttons (when the alert's
  // view is loaded into its window).
  void setup();
  // Drops the box, its parts and the window.
  void teardown();
  // Stops the running transition of the box (its completion still runs).
  void resetTransition();
  void invaliadateLayout();
  // Lays the box and its buttons out when the layout is marked dirty.
  void validateLayout();
  bool isLayoutDirty() const { return layoutDirty_; }
  // 50 (title bar) + the middle area + 67 + what a style adds below.
  double preferredHeight() const;

  // The desktop's Escape presses the alert's cancel button: the only one of
  // a one-button alert; else the one titled "取消", else the first that
  // only closes the alert; none when every button acts.
  std::optional<std::size_t> escapeButtonIndex() const;
  // Where the key focus starts, the button Return presses at first: the only
  // one; else the last that confirms (neither cancel nor destructive by its
  // type); else the cancel button of Escape.
  std::optional<std::size_t> defaultButtonIndex() const;
  // The button that has the alert's key focus; none while a field of the
  // style has the keys.
  std::optional<std::size_t> keyFocusButtonIndex() const { return keyFocus_; }
  void keyPressed(const uikit::KeyPress& key) override;
  bool moveKeyFocus(bool forward) override;

  void layoutSubviews() override;

 protected:
  std::shared_ptr<JWAlertView> sharedSelf();
  // ---- what a content style of a subclass changes
  // The middle area's height, and the area itself (handed to setMiddleView).
  virtual double middleHeight() const;
  virtual void makeMiddleView();
  void setMiddleView(std::shared_ptr<uikit::View> view) { middleView_ = std::move(view); }
  // Adds what the style shows in the box besides the buttons.
  virtual void didSetupButtons() {}
  // The height the style adds below the buttons.
  virtual double extraHeight() const { return 0; }
  // The style takes the keys (a field of its own): the alert's window
  // becomes the key window when shown.
  virtual bool takesKeyWindow() const { return false; }
  // The box starts to come in; `transition` is its number (see
  // currentTransition()).
  virtual void didStartTransitionIn(std::uint64_t transition) { (void)transition; }
  // A tapped button the style answers itself (the alert stays); false for
  // the button's handler and the dismissal.
  virtual bool handleButton(std::size_t index) {
    (void)index;
    return false;
  }
  // A key other than Escape, before the view tree's handling: true when taken.
  virtual bool takeKey(const uikit::KeyPress& key) {
    (void)key;
    return false;
  }
  // A field of the style's own that takes the keys, which the key focus
  // passes through before the buttons; null for none.
  virtual uikit::TextField* keyFocusField() const { return nullptr; }
  // The box and its parts were dropped: drop the style's own.
  virtual void didTeardown() {}
  // Bumped by every transition started and every dismissal finished.
  std::uint64_t currentTransition() const { return transition_; }

 private:
  void initCommon();
  void updateTitleLabel();
  void setupContainerView();
  void setupTopView();
  void setupMiddleView();
  void setupButtons();
  std::shared_ptr<uikit::Button> buttonForItemIndex(std::size_t index);
  void buttonAction(std::size_t index);
  void pressButtonByKey(std::size_t index);
  void setKeyFocus(std::optional<std::size_t> index);
  void finishDismissal(bool wasVisible, bool cleanup);
  void transitionIn(std::uint64_t token);
  void transitionInDidEnd(std::uint64_t token);
  void transitionOut(std::uint64_t token);

  std::string title_;
  std::string message_;
  std::string email_;
  int contentStyle_ = JWAlertViewContentStyleMessage;
  int transitionStyle_ = JWAlertViewTransitionStyleFade;
  int backgroundStyle_ = JWAlertViewBackgroundStyleGradient;
  Handler willShowHandler_;
  Handler didShowHandler_;
  Handler willDismissHandler_;
  Handler didDismissHandler_;
  bool visible_ = false;
  bool layoutDirty_ = false;

  uikit::Color viewBackgroundColor_;
  uikit::Color titleColor_;
  uikit::Color messageColor_;
  uikit::Font titleFont_;
  uikit::Font messageFont_;
  uikit::Font buttonFont_;
  float cornerRadius_ = 8;
  float shadowRadius_ = 8;

  std::vector<QBAlertItem> items_;
  std::shared_ptr<uikit::Window> alertWindow_;
  std::shared_ptr<uikit::View> containerView_;
  std::shared_ptr<uikit::View> topView_;
  std::shared_ptr<uikit::View> topStrip_;
  std::shared_ptr<uikit::Label> titleLabel_;
  std::shared_ptr<uikit::Label> messageLabel_;
  std::shared_ptr<uikit::Label> showyMessagelabel_;
  std::shared_ptr<uikit::View> middleView_;
  std::vector<std::shared_ptr<uikit::Button>> buttons_;
  std::optional<std::size_t> keyFocus_;

  // Bumped by every transition started and every dismissal finished: a
  // transition whose number is no longer current ends without effect.
  std::uint64_t transition_ = 0;
  // A transition-out is running; with or without leaving the queue.
  bool outgoing_ = false;
  bool outgoingCleanup_ = false;
};
