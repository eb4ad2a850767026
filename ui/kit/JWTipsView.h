#pragma once

// One-time coach marks: a full-screen picture over a screen that points at a
// control and explains it. A tap anywhere closes it, and it does not come
// again until the tips are reset (from the settings, or once for an
// application version that the version table marks). Screens declare a tip
// eligible for the run, ask whether it should show, then make it and add it
// on top; its end is announced (kNotifyTipsEndWithID, 1 s after each removal)
// so that a screen can chain the next tip.
//
//   JWTipsView::eligibleDisplayWithID(3);
//   if (JWTipsView::shouldShowTipsWithTipsID(3)) view->addSubview(JWTipsView::initWithTipsID(3));
//
// However a tip leaves the screen (a tap, removeSelf, removeAllTips, its own
// removeFromSuperview, or its superview taking it off), it marks itself
// shown and announces its end; a move to another view is no removal.
// Main thread only.

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/uikit/GestureRecognizer.h"
#include "ui/uikit/ImageView.h"
#include "ui/uikit/View.h"

// Posted (no object) when a tip has ended; userInfo kTipsID, the tip's ID.
inline constexpr const char* kNotifyTipsEndWithID = "kNotifyTipsEndWithID";
inline constexpr const char* kTipsID = "kTipsID";
// User defaults (bool): "tips_key_" and the ID is set once the tip was shown.
inline constexpr const char* kTipsKeyPrefix = "tips_key_";

class JWTipsView : public uikit::View, public uikit::GestureRecognizerDelegate {
  class Key {
    friend class JWTipsView;
    Key() = default;
  };

 public:
  // The highest tip ID a reset clears.
  static constexpr unsigned kLastTipsID = 19;
  static constexpr double kEndDelay = 1.0;

  // Sized for the screen, with the ID's picture; kept in the live list.
  static std::shared_ptr<JWTipsView> initWithTipsID(unsigned tipsID);
  JWTipsView(Key, unsigned tipsID);
  ~JWTipsView() override;

  // At launch: resets the tips once when the version table marks this
  // application version. Whoever launches hands both.
  static void determineWhetherShowTipsForThisOmbrinVersion(const std::string& version,
                                                           const std::map<std::string, bool>& versionTable);
  // The version table in that file (the application's resource
  // "TipsFlagForVersion.plist"); empty when there is none or it is unreadable.
  static std::map<std::string, bool> versionTable(const std::optional<std::filesystem::path>& file);
  // Declares a tip allowed in this run.
  static void eligibleDisplayWithID(unsigned tipsID);
  // No while a tip of this ID was made in this run, while any tip is on
  // screen, or once it was shown; else yes for an eligible ID.
  static bool shouldShowTipsWithTipsID(int tipsID);
  // Forgets the tips made in this run and clears the shown flags of 1 to 19.
  static void resetKeyToShowTipsAgain();
  // Takes every tip on screen off it (each counts as shown).
  static void removeAllTips();
  // While held back (the first-run guide lies over the screens), a tip put
  // on screen waits there unseen and untouchable, not yet shown; letting go
  // shows the tips that waited.
  static void holdBack(bool held);
  static bool isHeldBack();
  // Ends the run: forgets the tips made, the IDs declared eligible and the
  // hold, leaving the shown flags as they are. The program's run is its
  // process; where one process holds several runs, each ends with this, so
  // that no run meets the tips an earlier one made or declared.
  static void endRun();
  static bool existTipsWithTipsID(unsigned tipsID);
  // The picture of an ID (none for IDs without one) and its touch area for
  // the current screen.
  static std::string pictureNameForID(unsigned tipsID);
  static uikit::Rect touchAreaForID(unsigned tipsID, const uikit::Rect& tipBounds);

  unsigned tipsID() const { return tipsID_; }
  const std::string& tipsKey() const { return tipsKey_; }
  const std::shared_ptr<uikit::ImageView>& imageView() const { return imageView_; }
  void setImageView(std::shared_ptr<uikit::ImageView> imageView) { imageView_ = std::move(imageView); }
  uikit::Rect touchArea() const { return touchArea_; }
  void setTouchArea(const uikit::Rect& area) { touchArea_ = area; }

  void handleTapGes(uikit::GestureRecognizer& recognizer);
  // Takes every tip of this ID off the screen now, and this one again 1 s later.
  void removeSelf();
  // Off the screen (when on it); marks the tip shown and announces its end
  // 1 s later, also when it was no longer on screen.
  void removeFromSuperview();
  void postNotifyToViewTheNextTips();

 protected:
  // A removal that did not come through removeFromSuperview above counts too.
  void didMoveToSuperview() override;

 private:
  // Marks the tip shown and announces its end 1 s later.
  void markShownAndAnnounce();
  // Set while removeFromSuperview does its own marking.
  bool removingItself_ = false;
  unsigned tipsID_;
  std::string tipsKey_;
  std::shared_ptr<uikit::ImageView> imageView_;
  uikit::Rect touchArea_;
};
