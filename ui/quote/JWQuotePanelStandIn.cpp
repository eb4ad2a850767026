/*
 * Creates the position and share panels, using a plain panel with a note and a close button where
 * no other screen is registered. The position panel goes through the screen registry, with the
 * plain one registered as its default, while the share panel falls back to it directly. A panel
 * closes through its delegate if it has one and otherwise slides itself away. The open-platform
 * sharing object comes from a provider kept in one slot for the process.
 */
#include "ui/quote/JWQuotePanelStandIn.h"

#include "engine/core/JQStock.h"
#include "ui/quote/QuoteStyle.h"
#include "ui/uikit/Animator.h"
#include "ui/uikit/Localization.h"
#include "ui/uikit/ScreenRegistry.h"

using namespace uikit;

std::shared_ptr<ViewController> JWQMiniPositionShowing::makePositionController() {
  // Must come first, so that the identifier is known when it is instantiated; an existing
  // registration is left alone.
  JWQuotePanelStandIn::registerIfAbsent();
  return ScreenRegistry::instantiateViewControllerWithIdentifier(kIdentifier);
}

std::shared_ptr<ViewController> JWQSharedShowing::makeSharedController() {
  if (ScreenRegistry::contains(kIdentifier)) {
    // A registered screen that yields null also falls through to the plain panel.
    if (auto panel = ScreenRegistry::instantiateViewControllerWithIdentifier(kIdentifier)) return panel;
  }
  return std::make_shared<JWQuotePanelStandIn>("分享个股", "分享面板尚未提供");
}

namespace {
// A function-local static is built on first use, so a provider can be set even during static
// initialization.
JWQOpenPlatformsSharing::Provider& openPlatformsProvider() {
  static JWQOpenPlatformsSharing::Provider provider;
  return provider;
}
}  // namespace

void JWQOpenPlatformsSharing::setProvider(Provider provider) { openPlatformsProvider() = std::move(provider); }

std::shared_ptr<JWQOpenPlatformsSharing> JWQOpenPlatformsSharing::sharedInstance() {
  const auto& provider = openPlatformsProvider();
  // Null until a provider is set, so callers must check the result.
  return provider ? provider() : nullptr;
}

void JWQuotePanelStandIn::registerIfAbsent() {
  if (ScreenRegistry::contains(JWQMiniPositionShowing::kIdentifier)) return;
  ScreenRegistry::registerScreen(JWQMiniPositionShowing::kIdentifier, [] {
    return std::make_shared<JWQuotePanelStandIn>("持仓详情", "持仓面板尚未提供");
  });
}

JWQuotePanelStandIn::JWQuotePanelStandIn(std::string title, std::string note)
    : title_(std::move(title)), noteText_(std::move(note)) {}

void JWQuotePanelStandIn::setStock(std::shared_ptr<JQStock> stock) {
  stock_ = std::move(stock);
  // fill needs the label made in viewDidLoad; before that the stock is only kept, and viewDidLoad
  // shows it.
  if (isViewLoaded()) fill();
}

void JWQuotePanelStandIn::viewDidLoad() {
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
  // The panel owns the button, so a strong capture in its handler would keep both alive forever.
  std::weak_ptr<ViewController> weak = weak_from_this();
  closeButton_->addTarget(
      [weak](Control&) {
        if (auto self = std::static_pointer_cast<JWQuotePanelStandIn>(weak.lock())) self->close();
      },
      ControlEventTouchUpInside);
  root.addSubview(note_);
  root.addSubview(closeButton_);
  fill();
}

void JWQuotePanelStandIn::fill() {
  note_->setText(localized(title_) + (stock_ ? "  " + stock_->name() : std::string()) + "\n" + localized(noteText_));
}

void JWQuotePanelStandIn::close() {
  // With a delegate, closing is left entirely to it and the slide below does not run.
  if (auto opener = delegate_.lock()) {
    opener->sharedControllerDidTouchedCancelButton(*this);
    return;
  }
  // Held by both closures, so the panel lives until the completion has detached it.
  auto keep = std::static_pointer_cast<JWQuotePanelStandIn>(shared_from_this());
  View* super = view()->superview();
  // Without a superview the panel moves down by its own height: a frame from 100 to 300 ends up at
  // 300.
  const double bottom = super ? super->bounds().height() : view()->frame().maxY();
  Animator::animate(0.3, 0, AnimationOptions{AnimationCurve::EaseInOut, true},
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
