#pragma once

// The engine made current last: the one place
// the shared accessors the design names read from. Each of them is a
// one-line forward to a part of this engine:
//
//   JQTradeService::tradeService()                 the engine itself (engine/root)
//   JQAppData::shareInstance()                     its application data
//   JQChartDataController::shareInstance()         its chart-data controller
//   JQTimeTableTradeController::shareInstance()    its trading-time tables
//   JQIndicatorSettingController::shareInstance()  its indicator settings
//   JQAccount::accounts(), saveAccounts(),         its remembered accounts and
//     currentAccount(), setCurrentAccount()          the session's account
//   JQServerConfig::current(),                     its server settings
//     JQNetConnectionManager::onlyLoopbackServers(production)
//   JQAppData::resourcePath()                      where its stores read their seeds
//   JQStockInfo's class methods                    its per-stock news registry
//
// They remain for the screens, which the design has reach the engine
// through them. Nothing below engine/root calls them: each part is handed
// what it uses by whoever makes it. The exceptions are values the design
// has a model read for the screens: a news item's article links (the news
// hosts and class values of JQStockInfo) and an indicator setting's help
// file (JQAppData::resourcePath). The engine (JQTradeService) makes itself
// current while it lives; whoever builds parts without one makes them
// current the same way, for the screens that read them.
//
// Threads: read from any thread; made and ended on the main queue.

class JQTradeService;
class JQAppData;
class JQChartDataController;
class JQTimeTableTradeController;
class JQIndicatorSettingController;
class DataFolderStores;
class JQServerSettings;
class JQStockInfoRegistry;

struct JQCurrentEngineParts {
  JQTradeService* tradeService = nullptr;
  JQAppData* appData = nullptr;
  JQChartDataController* chartData = nullptr;
  JQTimeTableTradeController* tradeTimes = nullptr;
  JQIndicatorSettingController* indicatorSettings = nullptr;
  DataFolderStores* stores = nullptr;
  const JQServerSettings* serverSettings = nullptr;
  JQStockInfoRegistry* stockInfo = nullptr;
};

class JQCurrentEngine {
 public:
  // The parts of the current engine; null where none is current.
  static JQCurrentEngineParts parts();
  static JQTradeService* tradeService();
  static JQAppData* appData();
  static JQChartDataController* chartData();
  static JQTimeTableTradeController* tradeTimes();
  static JQIndicatorSettingController* indicatorSettings();
  static DataFolderStores* stores();
  static const JQServerSettings* serverSettings();
  static JQStockInfoRegistry* stockInfo();

  // Makes `parts` current for the life of the scope; the parts current
  // before come back when it ends. Scopes end in the reverse order of their
  // making.
  class Scope {
   public:
    explicit Scope(const JQCurrentEngineParts& parts);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    JQCurrentEngineParts previous_;
  };

 private:
  static void install(const JQCurrentEngineParts& parts);
};
