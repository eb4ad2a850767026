#pragma once

// The warrants and bull and bear contracts of one underlying, as the quote
// server sorts them, filtered by kind and by time to maturity. Each row has a
// fixed name and code and a band of eight data columns that scrolls
// sideways; all rows and the header scroll together. The compact mode shows
// the first 11 warrants maturing within three months with three columns.
//
// Each request carries a context object of its own; the list applies only the
// answer to its latest request (and only for its underlying), so an answer
// to an earlier filter never replaces the current one. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/NotificationCenter.h"
#include "platform/Object.h"
#include "platform/ObserverToken.h"
#include "ui/kit/JWCellContentScrollView.h"
#include "ui/kit/JWTableViewCell.h"
#include "ui/quote/QuoteHandlerAccess.h"
#include "ui/uikit/NavigationController.h"
#include "ui/uikit/TableView.h"

class JQStock;
class JWWarrantScrollCell;

// The band of eight data columns of a row, or their titles for the header.
class JWWarrantScrollContentView : public uikit::View {
 public:
  static constexpr double kColumnWidth = 65;
  explicit JWWarrantScrollContentView(const uikit::Rect& frame);
  ~JWWarrantScrollContentView() override;

  void setWarrant(std::shared_ptr<JQStock> warrant, bool isHeaderCell, bool scrollEnabled);
  const std::shared_ptr<JQStock>& warrant() const { return warrant_; }

  // The texts a warrant's columns show (empty while its snapshot is not a
  // warrant's); columns 3 to 7 only when the row scrolls sideways.
  struct Column {
    std::string text;
    uikit::Color color;
  };
  static std::vector<Column> columnsFor(const JQStock& warrant, bool scrollEnabled);
  static const std::vector<std::string>& headerTitles();

  void drawRect(uikit::GraphicsContext& context, const uikit::Rect& rect) override;

 private:
  std::shared_ptr<JQStock> warrant_;
  bool isHeader_ = false;
  bool scrollEnabled_ = true;
  platform::ObserverToken simpleObservation_;
};

class JWWarrantScrollCellDelegate {
 public:
  virtual ~JWWarrantScrollCellDelegate() = default;
  virtual void scrollCell(JWWarrantScrollCell& cell, double offsetX) = 0;
};

class JWWarrantScrollCell : public JWAnoleTableViewCell, public uikit::ScrollViewDelegate {
 public:
  static constexpr const char* kIdentifier = "WarrantCell";
  static constexpr double kMostOffset = 325;

  explicit JWWarrantScrollCell(std::string reuseIdentifier = kIdentifier);
  ~JWWarrantScrollCell() override;

  void setWarrant(std::shared_ptr<JQStock> warrant, bool isHeaderCell, bool scrollEnabled);
  const std::shared_ptr<JQStock>& warrant() const { return warrant_; }
  bool isHeaderCell() const { return isHeader_; }
  void setDelegate(JWWarrantScrollCellDelegate* delegate) { delegate_ = delegate; }
  // Stores the shared last offset, keeps it clamped as contentOffSetX and
  // moves the band there (unclamped).
  void setContentOffSetX(double x);
  double contentOffSetX() const { return contentOffSetX_; }
  // The offset every new row starts at; shared by all rows.
  static double sharedLastOffset();

  JWCellContentScrollView* scrollView() const { return scrollView_.get(); }
  JWWarrantScrollContentView* contentBand() const { return content_.get(); }

  void scrollViewDidScroll(uikit::ScrollView& scrollView) override;
  void drawRect(uikit::GraphicsContext& context, const uikit::Rect& rect) override;
  // A row taken off the table lets go of its warrant (and its subscription)
  // while it waits to be reused.
  void didMoveToSuperview() override;

 private:
  std::shared_ptr<JQStock> warrant_;
  bool isHeader_ = false;
  double contentOffSetX_ = 0;
  bool settingOffset_ = false;
  JWWarrantScrollCellDelegate* delegate_ = nullptr;
  std::shared_ptr<JWCellContentScrollView> scrollView_;
  std::shared_ptr<JWWarrantScrollContentView> content_;
};

class JWWarrantsTableView : public uikit::TableView,
                            public uikit::TableViewDataSource,
                            public uikit::TableViewDelegate,
                            public JWWarrantScrollCellDelegate {
 public:
  using Stocks = std::vector<std::shared_ptr<JQStock>>;
  // Type filter bits: 1 call, 2 put, 4 bull, 8 bear; month: 16 within three
  // months, 32 after.
  static constexpr int kAllTypes = 15;
  static constexpr int kAllMonths = 48;
  static constexpr int kWithinThreeMonths = 16;
  static constexpr int kSortField = 1005;
  static constexpr std::size_t kMiniRows = 11;
  static constexpr int kFromWarrantList = 14;

  // Where requests go: the quote handler's sorted-list request unless a
  // requester is handed over.
  using Requester = std::function<void(const std::shared_ptr<JQStock>& stock, int filter, int sort, bool asc,
                                       std::shared_ptr<platform::Object> context)>;
  void setWarrantRequester(Requester requester) { requester_ = std::move(requester); }
  // The quote handler the request goes to without a requester; the engine's
  // unless one is handed over.
  void setQuoteHandlerSource(quoteaccess::QuoteHandlerSource source) { quoteHandler_ = std::move(source); }

  explicit JWWarrantsTableView(const uikit::Rect& frame);
  ~JWWarrantsTableView() override;

  void setUnderylingStock(std::shared_ptr<JQStock> stock, bool isMini);
  const std::shared_ptr<JQStock>& underylingStock() const { return underylingStock_; }
  int typeFilterType() const { return typeFilterType_; }
  void setTypeFilterType(int type);
  int monthFilterType() const { return monthFilterType_; }
  void setMonthFilterType(int month);
  void setNavCon(std::weak_ptr<uikit::NavigationController> nav) { navCon_ = std::move(nav); }
  bool isMini() const { return isMini_; }
  const Stocks& warrants() const { return warrants_; }
  const Stocks& filtedWarrants() const { return filtedWarrants_; }
  JWWarrantScrollCell* headerCell() const { return headerCell_.get(); }
  void getWarrantListFromServer();
  void handleNotifyInWarrantTableView(const platform::Notification& notification);

  void scrollCell(JWWarrantScrollCell& cell, double offsetX) override;

  // The table's own rows on screen, beside the data-source calls below.
  using uikit::TableView::cellForRowAtIndexPath;
  using uikit::TableView::numberOfRowsInSection;
  int numberOfRowsInSection(uikit::TableView& table, int section) override;
  std::shared_ptr<uikit::TableViewCell> cellForRowAtIndexPath(uikit::TableView& table,
                                                              uikit::IndexPath indexPath) override;
  double heightForRowAtIndexPath(uikit::TableView& table, uikit::IndexPath indexPath) override;
  double heightForHeaderInSection(uikit::TableView& table, int section) override;
  std::shared_ptr<uikit::View> viewForHeaderInSection(uikit::TableView& table, int section) override;
  void didSelectRowAtIndexPath(uikit::TableView& table, uikit::IndexPath indexPath) override;

 private:
  std::shared_ptr<JQStock> underylingStock_;
  int typeFilterType_ = kAllTypes;
  int monthFilterType_ = kAllMonths;
  std::weak_ptr<uikit::NavigationController> navCon_;
  bool isMini_ = false;
  Stocks warrants_;
  Stocks filtedWarrants_;
  std::shared_ptr<JWWarrantScrollCell> headerCell_;
  std::shared_ptr<platform::Object> latestRequest_;
  uint64_t requestNumber_ = 0;
  platform::ObserverToken answerNotice_;
  Requester requester_;
  quoteaccess::QuoteHandlerSource quoteHandler_ = quoteaccess::engineQuoteHandler;
};
