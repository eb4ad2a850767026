#pragma once

// The navigation controller the quote screen is pushed on: a horizontal pan
// switches to the previous or next stock of a list while a veil (a picture
// of a quote screen with the neighbour's name and code) slides in from the
// other side. A pan of 100 points or more switches; with no neighbour the
// screen slides back; a rightward pan on the first stock is the ordinary
// back swipe. A pan made while the veil still covers the new stock's screen
// takes the veil away and goes on from that stock.

#include <memory>
#include <vector>

#include "platform/Timer.h"
#include "ui/kit/JWBaseNavController.h"
#include "ui/kit/JWBaseViewController.h"
#include "ui/uikit/ImageView.h"
#include "ui/uikit/Label.h"

class JQStock;
class JWQuoteNavController;

class JWQuoteNavDelegate {
 public:
  virtual ~JWQuoteNavDelegate() = default;
  virtual void quoteNavController(JWQuoteNavController& controller, const std::shared_ptr<JQStock>& newStock) = 0;
};

// The placeholder screen shown while a pan runs.
class JWQuoteVeilController : public JWBaseViewController {
 public:
  static constexpr const char* kIdentifier = "JWQuoteVeilController";

  // Sets the labels only when the stock differs; none empties them.
  void setStock(std::shared_ptr<JQStock> stock);
  const std::shared_ptr<JQStock>& stock() const { return stock_; }
  // The alpha of both labels (not of the picture).
  void setAlpha(double alpha);
  double alpha() const { return alpha_; }

  void viewDidLoad() override;
  uikit::Label* nameLabel() const { return nameLabel_.get(); }
  uikit::Label* codeLabel() const { return codeLabel_.get(); }
  uikit::ImageView* backgroundImageView() const { return backgroundImageView_.get(); }

 private:
  std::shared_ptr<JQStock> stock_;
  double alpha_ = 1;
  std::shared_ptr<uikit::ImageView> backgroundImageView_;
  std::shared_ptr<uikit::Label> nameLabel_;
  std::shared_ptr<uikit::Label> codeLabel_;
};

class JWQuoteNavController : public JWBaseNavController {
 public:
  using Stocks = std::vector<std::shared_ptr<JQStock>>;

  static constexpr double kSwitchDistance = 100;
  static constexpr double kWidth = 320;
  static constexpr double kSlideDuration = 0.3;
  static constexpr double kVeilCoverSeconds = 1.0;

  JWQuoteNavController() = default;
  explicit JWQuoteNavController(std::shared_ptr<uikit::ViewController> root);
  static std::shared_ptr<JWQuoteNavController> initWithCoder(std::shared_ptr<uikit::ViewController> root);
  ~JWQuoteNavController() override;

  // Keeps the list (copied) and sets the current stock.
  void setupWithStocks(const Stocks* stocks, std::shared_ptr<JQStock> currentStock);
  void setCurrentStock(std::shared_ptr<JQStock> stock);
  const std::shared_ptr<JQStock>& currentStock() const { return currentStock_; }
  bool hadNoPrevious() const { return hadNoPrevious_; }
  bool hadNoNext() const { return hadNoNext_; }
  const Stocks& allStocks() const { return allStocks_; }

  void setLeftNavBtn(std::weak_ptr<uikit::View> view) { leftNavBtn_ = std::move(view); }
  void setRightNavBtn(std::weak_ptr<uikit::View> view) { rightNavBtn_ = std::move(view); }
  std::shared_ptr<uikit::View> leftNavBtn() const { return leftNavBtn_.lock(); }
  std::shared_ptr<uikit::View> rightNavBtn() const { return rightNavBtn_.lock(); }
  void setEnabledSwitchStock(bool enabled) { enabledSwitchStock_ = enabled; }
  bool enabledSwitchStock() const { return enabledSwitchStock_; }
  void setQuoteDelegate(std::weak_ptr<JWQuoteNavDelegate> delegate) { delegate_ = std::move(delegate); }
  std::shared_ptr<JWQuoteNavDelegate> quoteDelegate() const { return delegate_.lock(); }

  void handlePanGes(uikit::PanGestureRecognizer& recognizer) override;

  // The one veil of the process (made on first use), and its view.
  static std::shared_ptr<JWQuoteVeilController> sharedVeil();
  bool hadVeil() const { return hadVeil_; }
  uikit::View* barCopy() const { return barCopy_.get(); }
  // The neighbour for an offset: the previous stock for a rightward pan.
  std::shared_ptr<JQStock> neighbourForOffset(double x) const;

 private:
  void prepareWithCurrentOffSet(double dx);
  void moveWithOffSetX(double x);
  void endMoving();
  void bouncesIfHadNoNext();
  void slideBack();
  void completeSwitch(std::shared_ptr<JQStock> stock);
  void resetSelfWithStock(std::shared_ptr<JQStock> stock);
  int indexOfCurrent() const;

  Stocks allStocks_;
  std::shared_ptr<JQStock> currentStock_;
  bool hadNoPrevious_ = true;
  bool hadNoNext_ = true;
  bool hadVeil_ = false;
  bool switching_ = false;  // from a switching release until the veil is gone
  bool covering_ = false;   // the switch is done and the veil covers the screen
  bool ignoringPan_ = false;
  std::shared_ptr<uikit::View> barCopy_;
  std::weak_ptr<uikit::View> leftNavBtn_;
  std::weak_ptr<uikit::View> rightNavBtn_;
  bool enabledSwitchStock_ = false;
  std::weak_ptr<JWQuoteNavDelegate> delegate_;
  platform::Timer resetTimer_;
  // The veil takes the touches while it covers the screen: a pan on it
  // comes here as one on this controller's view would.
  std::shared_ptr<uikit::PanGestureRecognizer> veilPan_;
  bool veilPanTracking_ = false;
};
