/*
 * Resolves a touch's weakly held view, null once destroyed, and converts its stored window points
 * into a given view's coordinates.
 */
#include "ui/uikit/Touch.h"

#include "ui/uikit/View.h"

namespace uikit {

View* Touch::view() const { return view_.lock().get(); }

Point Touch::locationInView(const View* inView) const {
  return inView ? inView->convertPointFromView(location_, nullptr) : location_;
}

Point Touch::previousLocationInView(const View* inView) const {
  return inView ? inView->convertPointFromView(previous_, nullptr) : previous_;
}

}  // namespace uikit
