#pragma once

// Screens that reach the engine: the UI fixture (UiTest.h) with an engine of
// the case's own, made once the manual clock and the pumped main queue are in
// place and ended before they go. It talks to no server: the default server
// settings of the tests lead nowhere, unless the case points them (its web
// host, say) at a server of its own through servers().

#include <memory>

#include "engine/root/JQTradeService.h"
#include "tests/support/CaseEngine.h"
#include "tests/support/CaseServers.h"
#include "tests/ui/support/UiTest.h"
#include "ui/kit/JWAlertView.h"
#include "ui/kit/JWHUDWindow.h"
#include "ui/kit/JWStatusBarWindow.h"
#include "ui/kit/JWTipsView.h"

namespace uitest {

class EngineUiTest : public UiTest {
 protected:
  // The parts the case's engine runs: the program's, but the short data
  // connection, which no screen shows.
  virtual std::shared_ptr<JQEngineParts> engineParts() {
    auto parts = testengine::SessionParts::program();
    parts->shortHandler = false;
    return parts;
  }

  void SetUp() override {
    UiTest::SetUp();
    engine_ = std::make_unique<JQTradeService>(engineParts(), servers_);
  }

  void TearDown() override {
    main_->runUntilIdle();
    engine_.reset();
    // The toolkit's overlays and lists live for the program's run; a case's
    // run ends here (what the engine said as it ended included), so the
    // next case meets none of its alerts, notices, tips or progress panel.
    JWAlertView::clearSharedQueue();
    JWTipsView::endRun();
    JWStatusBarWindow::releaseSharedOverlay();
    JWHUDWindow::releaseHUDWindow();
    UiTest::TearDown();
  }

  JQTradeService& engine() const { return *engine_; }
  // The server settings the case's engine (and every screen reading
  // JQServerConfig::current()) sees.
  testengine::CaseServers& servers() const { return *servers_; }

 private:
  std::shared_ptr<testengine::CaseServers> servers_ = std::make_shared<testengine::CaseServers>();
  std::unique_ptr<JQTradeService> engine_;
};

}  // namespace uitest
