#pragma once

// A panel the quote screen slides up (registered in place of the position
// panel or the share panel, which live in the layers above): its title, the
// stock's name and a close button. Closing tells the opener, when it has one
// (the share panel's opener closes it), else slides it down and removes it.

#include <memory>
#include <string>

#include "engine/core/JQStock.h"
#include "ui/kit/JWBaseViewController.h"
#include "ui/quote/JWQMiniPositionShowing.h"
#include "ui/quote/JWQSharedShowing.h"
#include "ui/quote/QuoteStyle.h"
#include "ui/uikit/Animator.h"
#include "ui/uikit/Button.h"
#include "ui/uikit/Label.h"
#include "ui/uikit/Localization.h"
#include "ui/uikit/ScreenRegistry.h"

namespace quotescreentest {

class QuotePanelStandIn : public JWBaseViewController, public JWQMiniPositionShowing, public JWQSharedShowing {
 public:
  // Registers a panel of each kind under the identifiers the quote screen asks for.
  static void registerPositionPanel() {
    uikit::ScreenRegistry::registerScreen(JWQMiniPositionShowing::kIdentifier,
                                          [] { return std::make_shared<QuotePanelStandIn>("持仓详情"); });
  }
  // Each share panel made is handed `platforms`, as the sharing screens hand theirs.
  static void registerSharePanel(std::shared_ptr<JWQOpenPlatformsSharing> platforms = nullptr) {
    uikit::ScreenRegistry::registerScreen(JWQSharedShowing::kIdentifier, [platforms] {
      auto panel = std::make_shared<QuotePanelStandIn>("分享个股");
      panel->setOpenPlatforms(platforms);
      return panel;
    });
  }

  explicit QuotePanelStandIn(std::string title) : title_(std::move(title)) {}

  void setStock(std::shared_ptr<JQStock> stock) override {
    stock_ = std::move(stock);
    if (isViewLoaded()) fill();
  }
  void setQuoteDelegate(std::weak_ptr<JWQSharedPanelDelegate> delegate) override { delegate_ = std::move(delegate); }
  const std::shared_ptr<JQStock>& stock() const { return stock_; }

  void viewDidLoad() override {
    using namespace uikit;
    View& root = *view();
    root.setBackgroundColor(Color::rgb(38, 42, 50));
    note_ = std::make_shared<Label>(Rect{10, 10, 240, 60});
    note_->setNumberOfLines(0);
    note_->setFont(Font::systemFont(14));
    note_->setTextColor(quotestyle::kLightText);
    note_->setBackgroundColor(Color::clear());
    closeButton_ = std::make_shared<Button>(Rect{258, 10, 52, 28});
    closeButton_->setTitle(localized("关闭"), ControlStateNormal);
    closeButton_->setTitleColor(quotestyle::kLightText, ControlStateNormal);
    closeButton_->titleLabel()->setFont(Font::boldSystemFont(14));
    std::weak_ptr<ViewController> weak = weak_from_this();
    closeButton_->addTarget(
        [weak](Control&) {
          if (auto self = std::static_pointer_cast<QuotePanelStandIn>(weak.lock())) self->close();
        },
        ControlEventTouchUpInside);
    root.addSubview(note_);
    root.addSubview(closeButton_);
    fill();
  }

  void close() {
    using namespace uikit;
    if (auto opener = delegate_.lock()) {
      opener->sharedControllerDidTouchedCancelButton(*this);
      return;
    }
    auto keep = std::static_pointer_cast<QuotePanelStandIn>(shared_from_this());
    View* super = view()->superview();
    const double bottom = super ? super->bounds().height() : view()->frame().maxY();
    Animator::animate(
        0.3, 0, AnimationOptions{AnimationCurve::EaseInOut, true},
        [keep, bottom] {
          Rect f = keep->view()->frame();
          f.origin.y = bottom;
          keep->view()->setFrame(f);
        },
        [keep](bool) {
          keep->removeFromParentViewController();
          keep->view()->removeFromSuperview();
        });
  }
  uikit::Label* noteLabel() const { return note_.get(); }
  uikit::Button* closeButton() const { return closeButton_.get(); }

 private:
  void fill() { note_->setText(uikit::localized(title_) + (stock_ ? "  " + stock_->name() : std::string())); }

  std::string title_;
  std::shared_ptr<JQStock> stock_;
  std::weak_ptr<JWQSharedPanelDelegate> delegate_;
  std::shared_ptr<uikit::Label> note_;
  std::shared_ptr<uikit::Button> closeButton_;
};

}  // namespace quotescreentest
