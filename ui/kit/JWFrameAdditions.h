#pragma once

// Frame arithmetic on views; each setter keeps the other parts of the frame.

#include <typeinfo>

#include "ui/uikit/View.h"

namespace jwframe {

uikit::Point frameOrigin(const uikit::View& v);
void setFrameOrigin(uikit::View& v, uikit::Point origin);
uikit::Size frameSize(const uikit::View& v);
void setFrameSize(uikit::View& v, uikit::Size size);
double frameX(const uikit::View& v);
void setFrameX(uikit::View& v, double x);
double frameY(const uikit::View& v);
void setFrameY(uikit::View& v, double y);
double frameWidth(const uikit::View& v);
void setFrameWidth(uikit::View& v, double width);
double frameHeight(const uikit::View& v);
void setFrameHeight(uikit::View& v, double height);
// x + width; setting moves x to the value minus the width.
double frameRight(const uikit::View& v);
void setFrameRight(uikit::View& v, double right);
// y + height; setting moves y to the value minus the height.
double frameBottom(const uikit::View& v);
void setFrameBottom(uikit::View& v, double bottom);

// A direct subview is `subview`.
bool containsSubView(const uikit::View& v, const uikit::View* subview);
// A direct subview is of exactly this class (not a subclass).
bool containsSubViewOfClassType(const uikit::View& v, const std::type_info& type);

}  // namespace jwframe
