#pragma once

// View animations as the toolkit runs them: changes made to views inside an
// animation block take effect in the model at once, while the screen shows
// them moving from the values shown before over the duration. Time comes from
// the platform clock and frames are stepped by a timer on the main queue, so
// animations keep the pace of whichever clock and main queue are installed.
//
//   Animator::animate(0.3, [&] { view->setFrame(target); }, [&](bool) { done(); });
//
// Completions run on the main queue when their animation ends, in the order
// of their end times (equal end times: the order the animations were made).
// Main thread only.

#include <cstddef>
#include <cstdint>
#include <functional>

namespace uikit {

class View;

enum class AnimationCurve { EaseInOut = 0, EaseIn = 1, EaseOut = 2, Linear = 3 };

struct AnimationOptions {
  AnimationCurve curve = AnimationCurve::EaseInOut;
  // Start from what the screen shows now, also mid-animation. The stand-in
  // always does; the flag is kept for the callers' sake.
  bool beginFromCurrentState = false;
};

class Animator {
 public:
  using Block = std::function<void()>;
  using Completion = std::function<void(bool finished)>;

  static void animate(double duration, Block animations, Completion completion = {});
  static void animate(double duration, double delay, AnimationOptions options, Block animations,
                      Completion completion = {});

  // Key frames: inside `animations`, addKeyframe() blocks run over parts of
  // the whole duration (relative start and duration from 0 to 1).
  static void animateKeyframes(double duration, double delay, Block animations, Completion completion = {});
  static void addKeyframe(double relativeStart, double relativeDuration, Block animations);

  // With animations off, blocks apply at once and completions are queued.
  static void setAnimationsEnabled(bool enabled);
  static bool areAnimationsEnabled();

  // The eased fraction of a curve at linear progress t (0 to 1).
  static double ease(AnimationCurve curve, double t);

  // Animations still running.
  static std::size_t runningCount();

  // Stops what runs on `view`: it shows its model values at once, and an
  // animation left with nothing to move ends now, its completion told that
  // it did not finish.
  static void removeAllAnimations(View& view);

  // Frames stepped so far, and whether more are due: frames tick only while
  // a running animation moves a view on the screen (a shown window holds
  // it), as often as it changes visibly (a slow fade needs fewer).
  static std::uint64_t framesStepped();
  static bool isTicking();

  // Called by views before an animatable property changes.
  static void viewWillChange(View& view);
  // Called by a view whose presentation lags the clock (its animation ran
  // off the screen, without frames) when it is read.
  static void catchUp(View& view);
  // Called by views when a tree is added to another or shown: an animated
  // view may be on the screen again.
  static void treeMayShow();
};

}  // namespace uikit
