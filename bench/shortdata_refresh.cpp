// A full stock-list refresh of 20,000 securities over loopback against the
// development broker (compressed and plain replies), followed by the spread
// tables and the issuer file: wall time per run, and the process's peak
// resident memory as a counter.

#include "devbroker/DevBrokerServer.h"
#include "devbroker/ShortDataService.h"
#include "engine/core/DataFolderStores.h"
#include "engine/core/JQAppData.h"
#include "engine/core/JQCurrentEngine.h"
#include "engine/core/JQServerConfig.h"
#include "engine/core/JQServerSettings.h"
#include "engine/core/JQShortHandlerLauncher.h"
#include "engine/core/ShortDataServers.h"
#include "platform/PumpedMainQueue.h"
#include "platform/SerialQueue.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr size_t kSecurities = 20000;

// Both statics are initialised once per process, so every benchmark run shares one directory.
// mkdtemp fills in the X's in place, and the finished path then goes into the environment.
void useFreshDataRoot() {
  static const std::string root = [] {
    std::string path = (std::filesystem::temp_directory_path() / "quelmo-bench-XXXXXX").string();
    if (mkdtemp(path.data()) == nullptr) std::abort();
    setenv("QUELMO_HOME", path.c_str(), 1);
    return path;
  }();
  static const bool cleanup = [] {
    // Registered after `root` is built, so at exit it runs before `root` is destroyed and can
    // still read the path. The error_code overload keeps a failed removal from throwing during
    // exit.
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(root, ec);
    });
    return true;
  }();
  (void)cleanup;
}

// VmHWM of /proc/self/status, in kilobytes.
double peakResidentKilobytes() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    // For a line such as "VmHWM:   51200 kB", the offset of 6 skips the label, and strtod passes
    // over the blanks and stops at the unit, giving 51200. The kernel's mark covers the whole
    // process, so a later run includes the peak of earlier ones.
    if (line.rfind("VmHWM:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr);
  }
  return 0;
}

void fullRefresh(benchmark::State& state) {
  useFreshDataRoot();
  auto main = platform::PumpedMainQueue::create();
  platform::setMainQueue(main);
  // The application data of the refresh, as an engine's: current while it runs.
  auto stores = DataFolderStores::create();
  auto appData = JQAppData::create(stores);
  JQAppData* data = appData.get();
  // Holds raw pointers into `stores` and `appData`, which are declared earlier and therefore
  // outlive it.
  JQCurrentEngine::Scope current(JQCurrentEngineParts{nullptr, data, nullptr, nullptr, nullptr, stores.get()});

  devbroker::DevBrokerOptions options;
  options.enableHttp = false;
  devbroker::DevBrokerServer broker(std::move(options));
  if (!broker.start()) {
    state.SkipWithError("the broker does not start");
    return;
  }
  devbroker::ShortDataService service(broker, devbroker::ShortDataUniverse::synthetic(kSecurities, 3));
  service.setStockListCompressed(state.range(0) != 0);
  ShortDataServers servers;
  servers.port = broker.port(devbroker::PortKind::kShort);
  JQShortHandlerLauncher launcher(platform::SerialQueue::create("cn.quelmo.short"), appData,
                                  JQServerSettings::fixed(JQServerConfig::load(), servers));

  int finished = 0;
  const JQShortHandlerLauncher::Hooks hooks{[&] {
                                              ++finished;
                                              // Stopping the handler as soon as it reports lets
                                              // the next iteration start it again.
                                              launcher.stopShortHandler();
                                            },
                                            [] { return true; }};

  for (auto _ : state) {
    state.PauseTiming();
    // A completed refresh leaves the sequence at 3, the number given to the synthetic universe.
    // Without the reset, the second iteration would start from 3 instead of 0.
    data->setStocklistSequence(0);  // every security counts as changed
    // `finished` keeps counting across iterations, so the wait is for one more than before: in the
    // second round it goes from 1 to 2.
    const int before = finished;
    state.ResumeTiming();
    launcher.startShortHandler(false, hooks);
    if (!main->runUntil([&] { return finished > before; }, std::chrono::seconds(120))) {
      state.SkipWithError("the refresh did not finish");
      break;
    }
  }
  main->runUntilIdle();
  // The hook only tells that a run ended. Since the sequence was set to 0 before the last run,
  // finding 3 here shows that this run took in the list.
  if (data->stocklistSequence() != 3) state.SkipWithError("the refresh did not complete");
  state.counters["securities"] = static_cast<double>(kSecurities);
  state.counters["peak_rss_kB"] = peakResidentKilobytes();
  broker.stop();
}

}  // namespace

BENCHMARK(fullRefresh)->Arg(0)->Arg(1)->ArgName("zlib")->Unit(benchmark::kMillisecond)->Iterations(3);
