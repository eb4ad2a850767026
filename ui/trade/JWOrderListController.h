#pragma once

// The base of the order lists (today's orders, the records by date, the
// conditional orders): one account's rows in one or two tables, each
// described by a Rows value; an empty list shows one empty row, a touched row
// reaches its list's `select`, at most one row stands open and taller, and a
// tap on a table outside every row closes it. It also keeps the managers the
// rows act through and the navigation controller details are pushed on.
// Main thread only.

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "platform/ObserverToken.h"
#include "ui/trade/JWSubAccountViewController.h"
#include "ui/trade/JWOrderActions.h"
#include "ui/trade/JWTableAnswers.h"
#include "ui/uikit/GestureRecognizer.h"
#include "ui/uikit/TableView.h"

namespace uikit {
class NavigationController;
class TapGestureRecognizer;
}  // namespace uikit

class JWOrderListController : public JWSubAccountViewController {
 public:
  // No row is open.
  static constexpr int kNoRow = -1;

  // What one table of a list shows.
  struct Rows {
    std::function<std::size_t()> count;
    // The row of an entry of the list.
    std::function<std::shared_ptr<uikit::TableViewCell>(uikit::TableView&, std::size_t)> row;
    // The one row of an empty list; the list's "no data" row when unset.
    std::function<std::shared_ptr<uikit::TableViewCell>(uikit::TableView&)> empty;
    double rowHeight = 0;
    double openRowHeight = 0;
    double headerHeight = 0;
    std::function<std::shared_ptr<uikit::View>(uikit::TableView&)> header;
    // A touched entry, after the table's own selection is cleared.
    std::function<void(uikit::TableView&, std::size_t)> select;
  };

  ~JWOrderListController() override;

  // The managers the rows act through; by default the trade service's.
  void setManagers(orderactions::Managers managers) { managers_ = std::move(managers); }
  uikit::NavigationController* navController() const { return navController_.lock().get(); }
  void setNavController(std::weak_ptr<uikit::NavigationController> nav) { navController_ = std::move(nav); }

  // The tables' questions, answered from their Rows.
  int numberOfRowsInSection(uikit::TableView& table, int section);
  std::shared_ptr<uikit::TableViewCell> cellForRowAtIndexPath(uikit::TableView& table, uikit::IndexPath path);
  double heightForRowAtIndexPath(uikit::TableView& table, uikit::IndexPath path);
  double heightForHeaderInSection(uikit::TableView& table, int section);
  std::shared_ptr<uikit::View> viewForHeaderInSection(uikit::TableView& table, int section);
  void didSelectRowAtIndexPath(uikit::TableView& table, uikit::IndexPath path);
  // A tap counts only outside every row.
  virtual bool gestureRecognizerShouldReceiveTouch(uikit::GestureRecognizer& recognizer, const uikit::Touch& touch);
  // Alongside the table's own row selection.
  bool gestureRecognizerShouldRecognizeSimultaneously(uikit::GestureRecognizer&, uikit::GestureRecognizer&) {
    return true;
  }

 protected:
  using JWSubAccountViewController::JWSubAccountViewController;

  // A clear table that asks `rows`, resized by `mask`, added to `parent`.
  std::shared_ptr<uikit::TableView> addTable(uikit::View& parent, const uikit::Rect& frame, unsigned mask, Rows rows);
  // Completed taps on `view` that gestureRecognizerShouldReceiveTouch lets
  // through call `action` while the list lives.
  std::shared_ptr<uikit::TapGestureRecognizer> addTap(uikit::View& view,
                                                      std::function<void(JWOrderListController&)> action);
  // `refresh` now and on every change of the account's `key`; nothing
  // without an account.
  platform::ObserverToken observeAccount(const char* key, std::function<void(JWOrderListController&)> refresh);
  // Whether the touch is on a row.
  static bool touchOnRow(const uikit::Touch& touch);

  int openRow() const { return openRow_; }
  void setOpenRow(int row) { openRow_ = row; }
  // Closes the open row, if any, and shows every row again.
  void closeOpenRow();

  orderactions::Managers managers_;
  std::weak_ptr<uikit::NavigationController> navController_;

 private:
  // The tables' data source and delegate and the taps' delegate.
  class Answers final : public JWTableAnswers<JWOrderListController>, public uikit::GestureRecognizerDelegate {
   public:
    using JWTableAnswers::JWTableAnswers;
    bool gestureRecognizerShouldReceiveTouch(uikit::GestureRecognizer& recognizer, const uikit::Touch& touch) override {
      return screen_.gestureRecognizerShouldReceiveTouch(recognizer, touch);
    }
    bool gestureRecognizerShouldRecognizeSimultaneously(uikit::GestureRecognizer& a,
                                                        uikit::GestureRecognizer& b) override {
      return screen_.gestureRecognizerShouldRecognizeSimultaneously(a, b);
    }
  };

  struct Table {
    std::shared_ptr<uikit::TableView> view;
    Rows rows;
  };

  const Rows* rowsOf(const uikit::TableView& table) const;
  // The entry a path shows, if the path is within a non-empty list.
  static bool inList(const Rows& rows, uikit::IndexPath path);

  Answers answers_{*this};
  std::vector<Table> tables_;
  std::vector<std::shared_ptr<uikit::GestureRecognizer>> taps_;
  int openRow_ = kNoRow;
};
