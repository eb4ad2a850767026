#pragma once

// What the UI benchmarks set up first: an offscreen Qt application, and for
// those that reach the engine, a data folder of their own and a main queue.
// Include it after headers whose code uses Qt's keyword names.

#include <QApplication>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/root/JQTradeService.h"
#include "platform/MainQueue.h"
#include "platform/PumpedMainQueue.h"

namespace uibench {

inline QApplication& app() {
  static QApplication* a = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
  }();
  return *a;
}

// The application, a pumped main queue and an engine of the program's
// parts over a fresh folder (unless QUELMO_HOME names one).
inline void setUpEngine() {
  static bool done = [] {
    if (!std::getenv("QUELMO_HOME")) {
      std::string home = (std::filesystem::temp_directory_path() / "quelmo-bench-XXXXXX").string();
      if (mkdtemp(home.data())) setenv("QUELMO_HOME", home.c_str(), 1);
    }
    app();
    platform::setMainQueue(platform::PumpedMainQueue::create());
    // The program's engine, current for the rest of the process; never
    // ended, as the benchmark quits without running the main queue again.
    new JQTradeService();
    return true;
  }();
  (void)done;
}

}  // namespace uibench
