#pragma once

// The program's web pages, loaded when the first one opens. Qt WebEngine (a
// module next to the program) and the OpenGL context it shares with the
// widgets stay out of memory until a page is shown: most sessions never open
// one. Where the module or OpenGL cannot be had, the maker answers nothing
// and the screens fall back to their text view (logged once). Main thread
// only.

#include <string>

namespace uikit {
class HostWidget;
}

namespace webengine {

// Makes every web view of the program a Qt WebEngine page inside `host`,
// from the module at `modulePath`, loaded at the first view asked for.
void installOnFirstPage(uikit::HostWidget& host, std::string modulePath);

// Whether the module is loaded (the first page has opened).
bool isLoaded();

}  // namespace webengine
