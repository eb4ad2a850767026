/*
 * Passes the start of a touch to the next responder, and its end too unless the view is being
 * dragged.
 */
#include "ui/kit/JWCellContentScrollView.h"

using namespace uikit;

void JWCellContentScrollView::touchesBegan(const TouchList& touches) {
  if (Responder* next = nextResponder()) next->touchesBegan(touches);
}

void JWCellContentScrollView::touchesEnded(const TouchList& touches) {
  // After a drag the row is not told of the touch's end, so scrolling does not count as a tap on
  // it.
  if (isDragging()) {
    ScrollView::touchesEnded(touches);
  } else if (Responder* next = nextResponder()) {
    next->touchesEnded(touches);
  }
}
