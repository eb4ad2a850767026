#pragma once

// The segmented control of the screens: equally wide buttons drawn with
// stretchable images, one per title, of which one shows selected. The action
// goes to its one target on every touch of a segment (the selected one too)
// and on every valid setSelectedSegmentIndex, with no sender. Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "ui/kit/JWTargetAction.h"
#include "ui/uikit/Button.h"
#include "ui/uikit/ImageView.h"

class JWSegment : public uikit::View {
 public:
  explicit JWSegment(const uikit::Rect& frame = {});

  // Builds one segment per title (replacing any earlier ones; no titles
  // change nothing); segment 0 shows selected and the index is 0, before
  // any action.
  void setArray(const std::vector<std::string>& titles);
  const std::vector<std::string>& array() const { return titles_; }

  int selectedSegmentIndex() const { return selectedSegmentIndex_; }
  // An index of a segment: as a touch on it. Negative: every segment shows
  // unselected, the index stays and nothing is sent. Others: ignored.
  void setSelectedSegmentIndex(int index);

  const uikit::Font& font() const { return font_; }
  void setFont(const uikit::Font& font);
  const uikit::Image& selectedImage() const { return selectedImage_; }
  void setSelectedImage(const uikit::Image& image);
  const uikit::Image& unSelectedImage() const { return unSelectedImage_; }
  void setUnSelectedImage(const uikit::Image& image);
  // Stored only.
  const std::string& selectedImageName() const { return selectedImageName_; }
  void setSelectedImageName(const std::string& name) { selectedImageName_ = name; }
  // Stored only: the view's own background stays as it is.
  uikit::Color segmentBackgroundColor() const { return segmentBackgroundColor_; }
  void setSegmentBackgroundColor(const uikit::Color& color) { segmentBackgroundColor_ = color; }

  // One target and action; a second call replaces the first. The events are
  // accepted for the callers' sake and not told apart.
  void addTarget(std::weak_ptr<const void> target, JWTargetAction::Action action, unsigned events = 0);
  template <typename T>
  void addTarget(const std::shared_ptr<T>& target, void (T::*action)(uikit::View*), unsigned /*events*/ = 0) {
    targetAction_.set(target, action);
  }

  const std::vector<std::shared_ptr<uikit::Button>>& buttons() const { return buttons_; }
  // Each segment takes the new width over the number of segments.
  void changeFrame(const uikit::Rect& frame);

 private:
  void buttonTouched(uikit::Button& button);
  void showSelection(int index);

  std::vector<std::string> titles_;
  std::vector<std::shared_ptr<uikit::Button>> buttons_;
  std::shared_ptr<uikit::ImageView> background_;
  int selectedSegmentIndex_ = 0;
  uikit::Font font_;
  uikit::Image selectedImage_;
  uikit::Image unSelectedImage_;
  std::string selectedImageName_;
  uikit::Color segmentBackgroundColor_;
  JWTargetAction targetAction_;
  JWSelfGuard guard_;
};
