#pragma once

// Pictures that come from outside (an avatar from the server, one stored by
// an earlier run) decoded within a bound: the picture's header gives its
// size, and one of more pixels than the bound is never decoded (a 122 KB PNG
// of 5600 x 5600 pixels would take 120 MB); the one decoded is scaled down
// to fit the side it is shown at.
//
//   if (auto picture = uikit::decodeImageWithin(body, 1024 * 1024, 100)) show(*picture);

#include <QImage>

#include <optional>
#include <string_view>

namespace uikit {

// nullopt for data that is no picture, a picture cut short, or one of more
// than `mostPixels` pixels; else the picture, scaled (keeping its shape) so
// that neither side passes `fitSide`.
std::optional<QImage> decodeImageWithin(std::string_view data, long long mostPixels, int fitSide);

}  // namespace uikit
