/*
 * Declares the command line's options and ties each to a callback that stores its value in
 * settings_. A callback given a value it cannot use returns false and leaves the setting as it
 * was. The callbacks capture this, so they hold only while the object stays at its address.
 */
#include "app/ProgramOptions.h"

#include <cmath>
#include <cstdlib>

namespace quelmo {

ProgramOptions::ProgramOptions()
    : line_("quelmo", "The broker's client, one phone screen in a desktop window.") {
  line_.flag("small", "the 480-point screen instead of the 568-point one", [this] { settings_.screenHeight = 480; });
  line_.option("zoom", "Z", "desktop pixels a point, above 0 and at most 8", "1", [this](const std::string& v) {
    char* end = nullptr;
    const double z = std::strtod(v.c_str(), &end);
    // strtod must stop exactly at the text's end, so "2x" fails, as do "nan", "0" and "8.5"; "0.5"
    // and "8" pass.
    if (v.empty() || end != v.c_str() + v.size() || !std::isfinite(z) || z <= 0 || z > 8) return false;
    settings_.zoom = z;
    return true;
  });
  line_.option("screen", "NAME", "show the registered screen NAME alone instead of launching", "", [this](const std::string& v) {
    if (v.empty()) return false;
    settings_.screen = v;
    return true;
  });
  line_.option("snapshot", "FILE", "write the window's picture to FILE (PNG) two seconds after the start and quit", "",
               [this](const std::string& v) {
                 if (v.empty()) return false;
                 settings_.snapshot = v;
                 return true;
               });
  // Qt's options that take a value; the rest of the single-dash ones take none.
  line_.passSingleDashOptions({"platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry",
                               "qwindowicon", "qwindowtitle", "style", "stylesheet", "session", "display",
                               "geometry", "title", "qmljsdebugger"});
}

}  // namespace quelmo
