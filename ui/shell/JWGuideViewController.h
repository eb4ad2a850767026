#pragma once

// The first-run guide: four full-screen pages the user pages through, a page
// indicator, and on the last page the start button, which only tells the
// delegate (the application delegate fades the guide out and removes it).

#include <memory>
#include <vector>

#include "ui/kit/JWBaseViewController.h"
#include "ui/uikit/Button.h"
#include "ui/uikit/Control.h"
#include "ui/uikit/ImageView.h"
#include "ui/uikit/ScrollView.h"

class JWGuideViewController;

class JWGuideControllerDelegate {
 public:
  virtual void guideControllerDidFinishGuiding(JWGuideViewController& guide) = 0;

 protected:
  ~JWGuideControllerDelegate() = default;
};

// The row of page dots; a tap on either side of the current dot moves one
// page that way and sends ValueChanged.
class JWGuidePageControl : public uikit::Control {
 public:
  explicit JWGuidePageControl(const uikit::Rect& frame);
  int numberOfPages() const { return pages_; }
  void setNumberOfPages(int pages);
  int currentPage() const { return current_; }
  void setCurrentPage(int page);

  void touchesEnded(const uikit::TouchList& touches) override;
  void drawRect(uikit::GraphicsContext& context, const uikit::Rect& rect) override;
  // Where the dot of a page is drawn, in bounds coordinates.
  uikit::Rect dotRect(int page) const;

 private:
  int pages_ = 0;
  int current_ = 0;
};

class JWGuideViewController : public JWBaseViewController, private uikit::ScrollViewDelegate {
 public:
  JWGuideViewController();
  ~JWGuideViewController() override;

  // The page an offset shows: the indicator moves when the offset passes the
  // middle between two pages, limited to the pages there are.
  static int pageForOffset(double offsetX, double pageWidth, int pages);
  // "" on a 480-point screen, "_long" on the taller one.
  static const char* pictureSuffix();

  std::weak_ptr<JWGuideControllerDelegate> delegate() const { return delegate_; }
  void setDelegate(std::weak_ptr<JWGuideControllerDelegate> delegate) { delegate_ = std::move(delegate); }

  uikit::ScrollView* scrollView() const { return scrollView_.get(); }
  uikit::ImageView* bgImageView() const { return bgImageView_.get(); }
  JWGuidePageControl* pageControl() const { return pageControl_.get(); }
  const std::shared_ptr<uikit::Button>& doneButton() const { return doneButton_; }

  void loadView() override;
  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;

  void handleDoneButton();
  void handlePageControl(uikit::Control& sender);

  bool shouldAutorotate() const override { return false; }
  bool shouldAutorotateToInterfaceOrientation(int orientation) const override {
    return orientation == uikit::InterfaceOrientationPortrait;
  }
  int supportedInterfaceOrientations() const override { return uikit::InterfaceOrientationMaskPortrait; }

 private:
  void scrollViewDidScroll(uikit::ScrollView& scrollView) override;
  // Paints the pictures of the pages the scroll view shows, once each.
  void showPagesInSight();

  std::weak_ptr<JWGuideControllerDelegate> delegate_;
  std::shared_ptr<uikit::ScrollView> scrollView_;
  std::shared_ptr<uikit::ImageView> bgImageView_;
  std::vector<std::shared_ptr<uikit::ImageView>> pages_;
  std::shared_ptr<JWGuidePageControl> pageControl_;
  std::shared_ptr<uikit::Button> doneButton_;
};
