#pragma once

// The user's watch list kept in step with the quote server (download 5101,
// upload 5102, push 5103), and the lists of recently ordered Hong Kong and
// US stocks, which travel with the per-user settings of the trade session.
//
// The server's list is kept as raw stock IDs, those the stock table does not
// know yet included, in the server's order: it is what uploads send and what
// the `Watchlist` table stores, so an ID unknown today is never deleted from
// the server by the next upload. The user's `watchStocks` shows the known
// ones; a refreshed stock table resolves the list again.
//
// An edit is kept until the server has it. Each one is stored with the list
// at once, marked as not yet acknowledged (the mark outlives a restart), and
// uploaded; the mark goes when the server has acknowledged every edit. While
// it is set, a quote login uploads the whole list in place of the download,
// and a download or push that arrives in the meantime is taken as the
// server's list under the edits, which are applied over it again. A refused
// or lost upload keeps the mark until the next login. So an edit made
// without a connection reaches the server at the next login, and the last
// list to reach the server is the one every program of the user ends with.
//
// One per trade service: the engine assembly makes it and binds it to the
// quote handler; screens reach it as the trade service's stockMananger().
//
// Threads: the decoders run on the quote queue and hand their results to the
// main queue; every other method runs on the main queue, where the user's
// lists, the raw list and the unacknowledged edits change, except
// watchListDownload, which the quote login calls on the quote queue and
// which reads the copy of the list the main queue hands over.

#include "engine/core/JQBaseMananger.h"
#include "platform/ObserverToken.h"
#include "platform/Value.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

class JQAppData;
class JQQuoteHandler;
class JQStock;
class JQUserData;
class jw_packer;

class JQStockMananger : public JQBaseMananger, public std::enable_shared_from_this<JQStockMananger> {
 public:
  using Stocks = std::vector<std::shared_ptr<JQStock>>;
  using SettingsUploader = std::function<void(std::map<uint16_t, platform::Value>)>;

  // JQWatchListAction
  static constexpr uint8_t kActionAdd = 0;
  static constexpr uint8_t kActionRemove = 1;
  static constexpr uint8_t kActionReplace = 2;
  // First per-user keys of the recently ordered stocks.
  static constexpr uint16_t kHKHistoryKey = 40001;
  static constexpr uint16_t kUSHistoryKey = 40011;
  static constexpr size_t kHistoryLength = 8;

  // The manager of the engine whose application data is `data`.
  explicit JQStockMananger(std::shared_ptr<JQAppData> data);
  ~JQStockMananger() override;

  // The handler requests go through (unset: none). Binding makes this manager the handler's receiver of the
  // watch-list replies and fills the handler's after-login hooks (watch-list
  // download, tick history, click quota).
  void setHandler(std::weak_ptr<JQQuoteHandler> handler);
  static void bindToHandler(const std::shared_ptr<JQStockMananger>& manager,
                            const std::shared_ptr<JQQuoteHandler>& handler);
  // Where the recently ordered lists are uploaded (the trade service hands
  // over its order handler's settings upload); unset, nowhere.
  void setSettingsUploader(SettingsUploader uploader);

  // Any queue. At a quote login: the whole list uploaded (replace) when it
  // holds an unacknowledged edit, else the server's list downloaded.
  void watchListDownload();
  void watchListToggle(const std::shared_ptr<JQStock>& stock);
  void watchListUploadWitchAction(int action, const Stocks& stocks);
  void insertHKHistoryStock(const std::shared_ptr<JQStock>& stock);
  void insertUSHistoryStock(const std::shared_ptr<JQStock>& stock);

  // Quote queue.
  void watchlistDownloadDecode(jw_packer& packer);
  void watchListUploadDecode(jw_packer& packer);
  void watchListPushDecode(jw_packer& packer);

  // Main queue: the server's list of the current user as raw IDs.
  std::vector<uint64_t> watchListIDs();
  // Main queue: whether the list holds an edit the server has not
  // acknowledged yet.
  bool hasUnsentEdit();
  // Main queue: resolves the raw list again against the stock table.
  void stockListUpdated();

 private:
  // The list after the change `action` (JQWatchListAction) with `ids`;
  // another action leaves it.
  static std::vector<uint64_t> applied(std::vector<uint64_t> list, uint8_t action, const std::vector<uint64_t>& ids);
  // A change the server has not acknowledged, in the order it was made.
  struct Edit {
    uint64_t serial;  // 0: the stored edit of an earlier run
    uint8_t action;
    std::vector<uint64_t> ids;
  };
  // The list as the main queue last left it, for the login on the quote queue.
  struct Outbox {
    uint64_t userID = 0;
    bool known = false;
    bool unsent = false;
    uint64_t serial = 0;  // the newest edit made so far
    std::vector<uint64_t> ids;
  };

  std::shared_ptr<JQQuoteHandler> handler() const;
  // Main queue: records the change just made to the raw list, stores the list
  // with the mark and uploads the change.
  void edited(JQUserData& user, uint8_t action, std::vector<uint64_t> ids);
  // Any queue: sends a change, which carries back who made it and which edit it is.
  void upload(uint64_t userID, uint64_t serial, uint8_t action, std::vector<uint64_t> ids);
  // Main queue: the server took (result 0) or refused the upload.
  void uploadAnswered(const platform::Value& context, uint8_t result);
  // Main queue: the server's list with the unacknowledged edits over it.
  std::vector<uint64_t> withEdits() const;
  // Main queue: hands the quote queue the current list and mark.
  void publish();
  // Main queue. Loads the raw list of the user when it is not the one held,
  // and takes in changes made to the user's list behind the manager's back.
  void syncWithUser(JQUserData& user);
  // Main queue: shows the known stocks of the raw list.
  void showRawList(JQUserData& user);
  // Main queue: writes the raw list to the `Watchlist` table.
  bool saveRawList(JQUserData& user);
  void insertHistoryStock(const std::shared_ptr<JQStock>& stock, bool us);

  const std::shared_ptr<JQAppData> data_;
  mutable std::mutex mutex_;  // handler_, uploader_, outbox_
  std::weak_ptr<JQQuoteHandler> handler_;
  SettingsUploader uploader_;

  // Main queue.
  uint64_t rawUserID_ = 0;
  bool rawLoaded_ = false;
  std::vector<uint64_t> rawIDs_;
  // The IDs last shown as `watchStocks`.
  std::vector<uint64_t> shownIDs_;
  // The server's list as far as it is known: downloads, pushes and
  // acknowledged uploads, in the server's order.
  std::vector<uint64_t> serverIDs_;
  std::vector<Edit> edits_;
  uint64_t lastSerial_ = 0;
  platform::ObserverToken stockListToken_;

  Outbox outbox_;  // under mutex_
};
