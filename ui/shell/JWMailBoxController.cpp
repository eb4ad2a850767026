/*
 * Loads a user's system notices, keeps them on disk, and shows them as a list and one at a time.
 * pullNotice puts the stored list on screen first, then asks the server with the time of the
 * newest notice seen; handleReply places what is new in front, trims the tail and stores the
 * result. Stored and received notices pass through the same check, keptNotice, so the screens work
 * with one reduced shape. The list and its time line are stored per user, and the time line
 * outlives deleted notices. The details screen gets the whole list and finds its place in it by
 * comparing notices.
 */
#include "ui/shell/JWMailBoxController.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <set>

#include "engine/core/JQDateFormatter.h"
#include "engine/core/JWFiles.h"
#include "platform/Clock.h"
#include "platform/JsonInput.h"
#include "platform/Log.h"
#include "platform/MainQueue.h"
#include "ui/kit/JWFactory.h"
#include "ui/quote/DataFolderDisk.h"
#include "ui/shell/JWMemberWebAPI.h"
#include "ui/shell/JWShellMetrics.h"
#include "ui/uikit/Animator.h"
#include "ui/uikit/Font.h"
#include "ui/uikit/Localization.h"
#include "ui/uikit/NavigationController.h"
#include "ui/uikit/Palette.h"
#include "ui/uikit/Screen.h"
#include "ui/uikit/ScreenRegistry.h"
#include "ui/uikit/PanGestureRecognizer.h"
#include "ui/uikit/SwipeGestureRecognizer.h"

using namespace uikit;
namespace m = shellmetrics;
using Json = nlohmann::json;

// ---- what a notice shows

namespace jwnotice {

// Cuts at the first "<br": "Hello<br/>World" shows "Hello". Without one, find gives npos and
// substr returns the whole text. Anything that is not an object with a string "content" gives an
// empty text.
std::string shownContent(const Json& notice) {
  if (!notice.is_object()) return {};
  const auto it = notice.find("content");
  if (it == notice.end() || !it->is_string()) return {};
  const std::string& content = it->get_ref<const std::string&>();
  return content.substr(0, content.find("<br"));
}

// Tolerant reading for display and comparison: a missing or unreadable time counts as 0, and the
// result stays within 0 and 2147483647. An integer 5000000000 comes back as 2147483647, and -5 as
// 0. The strict check is in keptNotice.
int64_t created(const Json& notice) {
  if (!notice.is_object()) return 0;
  const auto it = notice.find("created");
  if (it == notice.end()) return 0;
  int64_t value = 0;
  if (it->is_number_integer()) {
    value = it->get<int64_t>();
  } else if (it->is_number_unsigned()) {
    value = int64_t(std::min<uint64_t>(it->get<uint64_t>(), uint64_t(std::numeric_limits<int32_t>::max())));
  } else if (it->is_number_float()) {
    const double d = it->get<double>();
    // The range is tested before the cast, since converting a double that int64_t can't hold is
    // undefined. NaN fails both comparisons and gives 0; 1.9 becomes 1.
    value = d > 0 && d < double(std::numeric_limits<int32_t>::max()) ? int64_t(d) : 0;
  } else if (it->is_string()) {
    const std::string& text = it->get_ref<const std::string&>();
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The digits must fill the whole string: "17" gives 17, while "17x", " 17" and an empty text
    // give 0.
    if (error != std::errc() || end != text.data() + text.size()) value = 0;
  }
  // A 32-bit time.
  return std::clamp<int64_t>(value, 0, std::numeric_limits<int32_t>::max());
}

// Builds a fresh object from the fields checked here instead of copying the input, so id, created
// and content are all that reaches the list and the disk. A refusal returns nullopt and puts the
// reason into why, which may be null.
std::optional<Json> keptNotice(const Json& notice, int64_t now, std::string* why) {
  auto fail = [why](std::string text) -> std::optional<Json> {
    if (why) *why = std::move(text);
    return std::nullopt;
  };
  if (!notice.is_object()) return fail("not an object");
  Json kept = Json::object();
  // A missing or null id is no reason to refuse: the notice is kept without one, and
  // mailNoticeIdentity falls back to its time and text.
  if (const Json* id = platform::jsonin::member(notice, "id"); id && !id->is_null()) {
    if (id->is_string()) {
      const auto text = platform::jsonin::text(id, kLongestID + 1);
      // An id that cutText would change is refused, not stored shortened. Two long ids could
      // shrink to the same text, and the second notice would then be dropped as a repeat.
      if (!text || text->empty() || platform::jsonin::cutText(*text, kLongestID) != *text) return fail("id unusable");
      kept["id"] = *text;
    } else {
      const auto number = platform::jsonin::integer(id, 0, std::numeric_limits<int64_t>::max(),
                                                    platform::jsonin::NumericText::kRefused);
      if (!number) return fail(std::string("id ") + platform::jsonin::describeProblem(number.problem()));
      kept["id"] = *number;
    }
  }
  // The full int64_t range is let through here so that an absurd time fails at the next check,
  // where the reason can name the value.
  const auto time = platform::jsonin::integer(notice, "created", std::numeric_limits<int64_t>::min(),
                                              std::numeric_limits<int64_t>::max());
  if (!time) return fail(std::string("created ") + platform::jsonin::describeProblem(time.problem()));
  if (!platform::jsonin::isSaneServerTime(*time, now)) return fail("created out of range: " + std::to_string(*time));
  kept["created"] = *time;
  const auto content = platform::jsonin::text(notice, "content", kLongestContent, false);
  if (!content) return fail(std::string("content ") + platform::jsonin::describeProblem(content.problem()));
  if (content->empty()) return fail("content empty");
  kept["content"] = *content;
  return kept;
}

namespace {
// What tells two notices apart: the id, else the time and the text.
std::string mailNoticeIdentity(const Json& kept) {
  // The dump keeps the quotes of a string id, so the text "7" and the number 7 stay different:
  // id:"7" against id:7. The prefixes keep an id from matching a time-and-text key.
  if (const auto it = kept.find("id"); it != kept.end()) return "id:" + it->dump();
  return "at:" + std::to_string(created(kept)) + ":" + kept.value("content", std::string());
}
}  // namespace

// Order is preserved and the first of two equal notices wins. The list is expected newest first,
// so stopping at the limit gives up the oldest.
std::vector<Json> keptList(const std::vector<Json>& notices, int64_t now) {
  std::vector<Json> out;
  std::set<std::string> seen;
  for (const auto& notice : notices) {
    std::string why;
    auto kept = keptNotice(notice, now, &why);
    if (!kept) {
      LOG_WARN("notice dropped: {}", why);
      continue;
    }
    if (!seen.insert(mailNoticeIdentity(*kept)).second) {
      LOG_WARN("notice dropped: a repeat");
      continue;
    }
    // Tested after the checks above, so refused notices and repeats take up no room, and the
    // warning appears only when a usable notice is really left out.
    if (out.size() == kMostKept) {
      LOG_WARN("notices beyond the newest {} dropped", kMostKept);
      break;
    }
    out.push_back(std::move(*kept));
  }
  return out;
}

// The two kinds of empty answer differ: nullopt means the body could not be read as an object,
// which handleReply treats as a failed request, while an empty vector means there is nothing new.
// The result is not cut to kMostKept here; the caller does that after merging.
std::optional<std::vector<Json>> receivedNotices(std::string_view body, const std::vector<Json>& kept, int64_t now) {
  std::string why;
  const auto reply = platform::jsonin::parseObject(body, &why);
  if (!reply) {
    LOG_WARN("notices reply dropped: {}", why);
    return std::nullopt;
  }
  std::vector<Json> received;
  const Json* list = platform::jsonin::member(*reply, "notice_list");
  // A readable reply without a "notice_list" array counts as nothing new, not as a failure.
  if (!list || !list->is_array()) return received;
  std::set<std::string> seen;
  // Starting with the identities already kept lets one set catch both a notice sent again and a
  // repeat within the reply.
  for (const auto& n : kept) seen.insert(mailNoticeIdentity(n));
  for (const auto& notice : *list) {
    auto one = keptNotice(notice, now, &why);
    if (!one) {
      LOG_WARN("notice dropped: {}", why);
      continue;
    }
    if (!seen.insert(mailNoticeIdentity(*one)).second) {
      LOG_WARN("notice dropped: already kept");
      continue;
    }
    received.push_back(std::move(*one));
  }
  return received;
}

std::string shownDate(int64_t unixSeconds) {
  // Built on the first call and never deleted, so the rows share one formatter and it stays usable
  // until the process ends.
  static JQHKTDateFormatter* formatter = [] {
    auto* f = new JQHKTDateFormatter;
    f->setDateFormat("yyyy/MM/dd HH:mm:ss");
    return f;
  }();
  return formatter->stringFromDate(unixSeconds);
}

}  // namespace jwnotice

namespace {

// The one row of an empty list; after a failed request it says so.
Json mailBoxPlaceholder(bool failed) {
  // Shaped like a notice so that setNotice can show it unchanged. It never enters notices_, so it
  // is neither stored nor counted in the time line.
  return Json{{"content", localized(failed ? JWTableViewCell::kLoadFailedText : "您的系统通知还是空空的哦.")},
              {"created", int64_t(platform::clock()->secondsSince1970())}};
}

// One step of the remind label's shake: +10, -10, +10 and back to 0 along x.
void mailShakeStep(std::shared_ptr<Label> label, int step) {
  static constexpr double kOffsets[4] = {10, -10, 10, 0};
  // The end of one animation starts the next, whether or not it ran to completion, so the chain
  // still reaches the final offset 0 and the label does not stay shifted. The closures hold the
  // label, which therefore outlives its screen if the shake is still running.
  if (step >= 4) return;
  Animator::animate(
      JWMailDetailsController::kShakeStep,
      [label, x = kOffsets[step]] { label->setTransform(AffineTransform::translation(x, 0)); },
      [label, step](bool) { mailShakeStep(label, step + 1); });
}

// The mark at the head of a row: a small envelope in the captions' grey.
// Nothing marks a notice as read, so the mark must not look like an unread
// dot (a coloured dot would stay on notices the user has read).
class JWMailRowMark final : public View {
 public:
  explicit JWMailRowMark(const Rect& frame) : View(frame) {
    setBackgroundColor(Color::clear());
    setUserInteractionEnabled(false);
  }
  void drawRect(GraphicsContext& context, const Rect&) override {
    // A line one point wide is centred on its path, so half a point of inset keeps the stroke
    // inside the view: the 13 by 10 mark draws a 12 by 9 frame starting at 0.5.
    const Rect b = bounds().insetBy(0.5, 0.5);
    context.setStrokeColor(palette::kSecondaryGrey);
    context.setLineWidth(1);
    context.strokeRect(b);
    Path flap;
    flap.moveTo({b.minX(), b.minY()});
    flap.lineTo({b.midX(), b.midY()});
    flap.lineTo({b.maxX(), b.minY()});
    context.strokePath(flap);
  }
};

// Compares all the times instead of taking the first entry, because the list keeps the order of
// the replies. An empty list gives 0.
int64_t mailBoxNewest(const std::vector<Json>& notices) {
  int64_t newest = 0;
  for (const auto& n : notices) newest = std::max(newest, jwnotice::created(n));
  return newest;
}

}  // namespace

// ---- cell

JWMailBoxCell::JWMailBoxCell() : JWAnoleTableViewCellNoSeparator(kReuseIdentifier) {
  // The delete button is added last so that it covers the text when shown. It starts hidden, and
  // its frame here is provisional, as layoutSubviews sets it again.
  setBackgroundColor(Color::clear());
  headerView_ = std::make_shared<JWMailRowMark>(Rect{9, 13, 13, 10});
  contentView()->addSubview(headerView_);
  titleLabel_ = std::make_shared<Label>(Rect{28, 8, 280, 44});
  titleLabel_->setFont(Font::systemFont(15));
  titleLabel_->setTextColor(m::kLightGrey);
  titleLabel_->setNumberOfLines(2);
  titleLabel_->setBackgroundColor(Color::clear());
  contentView()->addSubview(titleLabel_);
  dateLabel_ = std::make_shared<Label>(Rect{28, 58, 280, 18});
  dateLabel_->setFont(Font::systemFont(12));
  dateLabel_->setTextColor(m::kGrey);
  dateLabel_->setBackgroundColor(Color::clear());
  contentView()->addSubview(dateLabel_);
  deleteButton_ = std::make_shared<Button>(Rect{240, 0, 80, 86});
  deleteButton_->setBackgroundColor(palette::kFailureRed);
  deleteButton_->setTitle(localized("删除"), ControlStateNormal);
  deleteButton_->setTitleColor(Color::whiteColor(), ControlStateNormal);
  deleteButton_->setHidden(true);
  contentView()->addSubview(deleteButton_);
  // A drag that goes more sideways than up or down belongs to the row: found
  // on the row before the table's own drag, it takes the touches first.
  auto swipe = std::make_shared<PanGestureRecognizer>([this](GestureRecognizer& g) {
    auto& pan = static_cast<PanGestureRecognizer&>(g);
    // Any other state means the drag is over or was given up. Clearing the flag lets the next drag
    // report again.
    if (g.state() != GestureRecognizer::State::Began && g.state() != GestureRecognizer::State::Changed) {
      swipeTold_ = false;
      return;
    }
    const double dx = pan.translationInView(this).x;
    // One drag reports once, on reaching kSwipeDistance, even if the finger travels on or turns
    // back.
    if (swipeTold_ || std::abs(dx) < kSwipeDistance || !swipeHandler_) return;
    swipeTold_ = true;
    // Movement to the left has a negative x, so left passes true, which offers the deletion, and
    // right passes false, which takes it back.
    swipeHandler_(dx < 0);
  });
  const PanGestureRecognizer* pan = swipe.get();  // the row holds it, and it its condition
  swipe->setBeginCondition([this, pan] {
    const Point t = pan->translationInView(this);
    // A row without a handler, such as the placeholder, leaves the drag to the table. With one, a
    // movement of (6, -4) belongs to the row, while (4, 6) and an even (5, 5) do not.
    return swipeHandler_ && std::abs(t.x) > std::abs(t.y);
  });
  addGestureRecognizer(swipe);
}

// Rows are reused, so this also hides the delete button. Otherwise an offer made for one notice
// would reappear on the next one shown in the same cell.
void JWMailBoxCell::setNotice(const Json& notice) {
  notice_ = notice;
  titleLabel_->setText(jwnotice::shownContent(notice));
  created_ = jwnotice::created(notice);
  dateLabel_->setText(jwnotice::shownDate(created_));
  setDeleteButtonShown(false);
}

void JWMailBoxCell::setDeleteButtonShown(bool shown) { deleteButton_->setHidden(!shown); }

void JWMailBoxCell::layoutSubviews() {
  JWAnoleTableViewCellNoSeparator::layoutSubviews();
  const double width = bounds().width();
  // Keeps the button 80 wide at the right edge whatever the row's size: a width of 320 puts it at
  // x 240.
  deleteButton_->setFrame({width - 80, 0, 80, bounds().height()});
}

// ---- list

JWMailBoxController::JWMailBoxController() = default;

// The request is cancelled, and the views lose their plain pointers to this object, since a view
// held elsewhere could still call back. The null checks cover a controller whose view was never
// loaded.
JWMailBoxController::~JWMailBoxController() {
  if (call_) call_->cancel();
  if (refreshView_) refreshView_->setDelegate(nullptr);
  if (tableView_) {
    tableView_->setDataSource(nullptr);
    tableView_->setTableDelegate(nullptr);
  }
}

// The user ID leads the name, so accounts on one machine don't mix: user 42 has "42_notices" for
// the list and "42_notices_timeline" for the time line.
std::string JWMailBoxController::fileKeyForUser(int64_t userID) { return std::to_string(userID) + "_notices"; }
std::string JWMailBoxController::timelineKeyForUser(int64_t userID) {
  return std::to_string(userID) + "_notices_timeline";
}

void JWMailBoxController::loadView() {
  auto root = std::make_shared<View>(Screen::bounds());
  tableView_ = std::make_shared<TableView>(root->bounds());
  tableView_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
  tableView_->setBackgroundColor(Color::clear());
  root->addSubview(tableView_);
  setView(root);
}

void JWMailBoxController::viewDidLoad() {
  JWBaseViewController::viewDidLoad();
  setTitle(localized("系统消息"));
  view()->setBackgroundColor(m::kScreenBackground);
  activityView_ = std::make_shared<JWActivityIndicatorView>(Point{20, 20});
  activityView_->setHidden(true);
  auto item = std::make_shared<BarButtonItem>();
  item->customView = activityView_;
  navigationItem().rightBarButtonItem = item;
  tableView_->setRowHeight(kRowHeight);
  tableView_->setDataSource(this);
  tableView_->setTableDelegate(this);
  // Lies just above the first row, from y -200 to 0, so it comes into sight when the table is
  // pulled down.
  refreshView_ = std::make_shared<RefreshTableHeaderView>(Rect{0, -200, 320, 200});
  refreshView_->setDelegate(this);
  refreshView_->refreshLastUpdatedDate();
  tableView_->addSubview(refreshView_);
}

void JWMailBoxController::viewWillAppear(bool animated) {
  JWBaseViewController::viewWillAppear(animated);
  // The back button is added only when another screen lies beneath this one.
  if (auto* nav = navigationController(); nav && nav->viewControllers().size() >= 2)
    navigationItem().leftBarButtonItem = JWFactory::backButtonAddTo(this);
  setTitle(localized("系统消息"));  // shows the bar items
  pullNotice();
}

// Runs on each appearance and after a pull to refresh. The session is read once, so the stored
// list, the request and the later write all belong to the same user even if the account changes
// meanwhile.
void JWMailBoxController::pullNotice() {
  const jwmember::Session session = session_();
  // 1.
  fileKey_ = fileKeyForUser(session.userID);
  // Emptied before the cache is read, so a user without a stored list doesn't see the notices of
  // the one before.
  notices_.clear();
  const int64_t now = int64_t(platform::clock()->secondsSince1970());
  // What an earlier run stored passes the checks a reply does: a notice it
  // kept unchecked must not poison the list or the time line for good.
  if (auto cached = JWFiles::getArrayForKey(fileKey_)) {
    std::vector<Json> stored(cached->begin(), cached->end());
    notices_ = jwnotice::keptList(stored, now);
    // Written back only if the check removed or altered something; a list that passes unchanged
    // costs no write.
    if (notices_ != stored) writeCache(session.userID);
  }
  // The time line is the newest notice ever seen, so a deleted one stays deleted.
  const int64_t timeline = timelineOf(notices_, session.userID, now);
  // 2.
  tableView_->reloadData();
  // 3. A request under way is dropped: its late reply must not change the list.
  if (call_) call_->cancel();
  std::string url = jwmember::apiBase() + "get-notice?";
  url += jwmember::queryPiece("user_id", std::to_string(session.userID));
  url += jwmember::queryPiece("web_session_key", session.webSessionKey);
  url += jwmember::queryPiece("timeline", std::to_string(timeline));
  url += "page=0&num=0";
  platform::HttpClient::Request request;
  request.url = url;
  request.headers = {{"Accept", "application/json"}};
  platform::HttpClient::Options options;
  options.timeout = jwmember::kTimeout;
  // The callback holds the controller weakly, so a pending request doesn't keep a closed screen
  // alive. shared_from_this needs the controller to be owned by a shared_ptr.
  std::weak_ptr<JWMailBoxController> weak = std::static_pointer_cast<JWMailBoxController>(shared_from_this());
  const int64_t userID = session.userID;
  call_ = platform::HttpClient::start(request, options, platform::mainQueue(),
                                      [weak, url, userID](const platform::HttpClient::Result& result) {
                                        if (auto self = weak.lock()) self->handleReply(result, url, userID);
                                      });
  activityView_->setHidden(false);
  activityView_->startAnimating();
}

void JWMailBoxController::stopActivityView() {
  activityView_->stopAnimating();
  activityView_->setHidden(true);
}

void JWMailBoxController::handleReply(const platform::HttpClient::Result& result, const std::string& url,
                                      int64_t userID) {
  // Forgotten first, so that neither the next pull nor the destructor cancels a call that has
  // already finished.
  call_.reset();
  if (result.failure != platform::HttpClient::Failure::kNone || !result.ok()) {
    // The address carries the web session key, so it must go through loggableURL and not into the
    // log as it is.
    LOG_WARN("notices not loaded ({}): {} {}", jwmember::loggableURL(url), result.status, result.error);
    // The flag shows only while the list is empty, where it picks the placeholder's text. Notices
    // already listed stay on screen, and the stored files are left alone.
    requestFailed_ = true;
    tableView_->reloadData();
    stopActivityView();
    return;
  }
  const int64_t now = int64_t(platform::clock()->secondsSince1970());
  const auto received = jwnotice::receivedNotices(result.body, notices_, now);
  requestFailed_ = !received;
  if (received) {
    // Newest first, above the older ones, in the order of the reply.
    notices_.insert(notices_.begin(), received->begin(), received->end());
    // Cuts from the end, where the older notices are: three new ones on a full list push out its
    // last three.
    if (notices_.size() > jwnotice::kMostKept) notices_.resize(jwnotice::kMostKept);
  }
  writeCache(userID);
  tableView_->reloadData();
  stopActivityView();
}

// Takes the later of the newest listed notice and the stored mark, so the time line doesn't fall
// back when the list shrinks. With no notices and no usable mark it is 0, which asks the server
// from the beginning.
int64_t JWMailBoxController::timelineOf(const std::vector<Json>& notices, int64_t userID, int64_t now) {
  int64_t newest = mailBoxNewest(notices);
  if (auto seen = JWFiles::getDicForKey(timelineKeyForUser(userID))) {
    // One an earlier run stored out of the window (years ahead) is ignored.
    const auto stored = platform::jsonin::integer(*seen, "created", platform::jsonin::kEarliestServerTime,
                                                  now + platform::jsonin::kServerTimeSlack,
                                                  platform::jsonin::NumericText::kRefused);
    if (stored) newest = std::max(newest, *stored);
  }
  return newest;
}

void JWMailBoxController::writeCache(int64_t userID) {
  if (!JWFiles::setArray(Json(notices_), fileKeyForUser(userID), dataFolderDisk()))
    LOG_WARN("notice cache not written");
  // timelineOf reads the mark stored before, so this write can raise a valid mark but not lower
  // it. A 0 is not stored, as it says nothing.
  const int64_t newest = timelineOf(notices_, userID, int64_t(platform::clock()->secondsSince1970()));
  if (newest > 0) JWFiles::setDic(Json{{"created", newest}}, timelineKeyForUser(userID), dataFolderDisk());
}

void JWMailBoxController::deleteNoticeAtIndex(int row) {
  if (row < 0 || row >= int(notices_.size())) return;
  // The newest seen stays on record before the list loses it.
  const int64_t userID = session_().userID;
  writeCache(userID);
  notices_.erase(notices_.begin() + row);
  // Stores the shorter list. If the notice of 1700000300 goes and 1700000200 is now the newest,
  // the mark written a moment ago still holds 1700000300, so the time line stays there.
  writeCache(userID);
  tableView_->reloadData();
}

void JWMailBoxController::openNoticeAtIndex(int row) {
  if (row < 0 || row >= int(notices_.size())) return;
  auto screen = ScreenRegistry::instantiateViewControllerWithIdentifier("JWMailDetailsController");
  auto* details = dynamic_cast<JWMailDetailsController*>(screen.get());
  // An unknown identifier, a screen of another type or a missing navigation controller ends the
  // tap without effect.
  if (!details || !navigationController()) return;
  details->setAllNotices(notices_);
  // Must be an element of the list handed over above: the details screen finds its position by
  // equality, and a notice from elsewhere would have none.
  details->setCurrenNotice(notices_[std::size_t(row)]);
  navigationController()->pushViewController(screen, true);
}

// An empty list still has one row, for the placeholder.
int JWMailBoxController::numberOfRowsInSection(TableView&, int) { return notices_.empty() ? 1 : int(notices_.size()); }

std::shared_ptr<TableViewCell> JWMailBoxController::cellForRowAtIndexPath(TableView& table, IndexPath path) {
  auto cell = std::dynamic_pointer_cast<JWMailBoxCell>(table.dequeueReusableCellWithIdentifier(JWMailBoxCell::kReuseIdentifier));
  if (!cell) cell = std::make_shared<JWMailBoxCell>();
  const bool placeholder = notices_.empty() || path.row < 0 || path.row >= int(notices_.size());
  cell->setNotice(placeholder ? mailBoxPlaceholder(requestFailed_) : notices_[std::size_t(path.row)]);
  cell->setEnableShowHighlighted(true);
  // A reused cell still carries the actions of its former notice. Without removing them, one tap
  // on the button would also delete that one.
  cell->deleteButton()->removeAllTargets();
  cell->setSwipeHandler(nullptr);
  if (!placeholder) {
    std::weak_ptr<JWMailBoxController> weak = std::static_pointer_cast<JWMailBoxController>(shared_from_this());
    // The cell stores this handler, so a strong pointer to the cell inside it would form a cycle
    // and the cell would never be freed.
    std::weak_ptr<JWMailBoxCell> weakCell = cell;
    cell->setSwipeHandler([weak, weakCell](bool left) {
      auto self = weak.lock();
      auto row = weakCell.lock();
      if (self && row) self->showDeleteButton(*row, left);
    });
    const Json notice = notices_[std::size_t(path.row)];
    cell->deleteButton()->addTarget(
        [weak, notice](Control&) {
          auto self = weak.lock();
          if (!self) return;
          // By the notice, not the row: the list may have changed under the button.
          const auto it = std::find(self->notices_.begin(), self->notices_.end(), notice);
          if (it != self->notices_.end()) self->deleteNoticeAtIndex(int(it - self->notices_.begin()));
        },
        ControlEventTouchUpInside);
  }
  return cell;
}

double JWMailBoxController::heightForRowAtIndexPath(TableView&, IndexPath) { return kRowHeight; }

void JWMailBoxController::didSelectRowAtIndexPath(TableView&, IndexPath path) {
  // A tap while a row offers 删除 takes the offer back and opens nothing.
  if (hideDeleteButtons()) return;
  // On an empty list the placeholder is row 0, which the range check in openNoticeAtIndex turns
  // away.
  openNoticeAtIndex(path.row);
}

void JWMailBoxController::showDeleteButton(JWMailBoxCell& cell, bool shown) {
  // Clears the other rows first, so at most one visible row offers the deletion. The sweep covers
  // this cell too, which is why its own button is set afterwards.
  if (shown) hideDeleteButtons();
  cell.setDeleteButtonShown(shown);
}

// Tells whether an offer was taken back, which didSelectRowAtIndexPath uses to swallow the tap.
// Looking at visible rows is enough, since setNotice hides the button when a cell is filled again.
bool JWMailBoxController::hideDeleteButtons() {
  bool any = false;
  if (!tableView_) return any;
  for (const IndexPath& path : tableView_->indexPathsForVisibleRows()) {
    auto* cell = dynamic_cast<JWMailBoxCell*>(tableView_->cellForRowAtIndexPath(path));
    if (!cell || !cell->isDeleteButtonShown()) continue;
    cell->setDeleteButtonShown(false);
    any = true;
  }
  return any;
}

void JWMailBoxController::scrollViewDidScroll(ScrollView& scrollView) {
  // viewDidLoad makes the controller the table's delegate before the header exists, hence the null
  // check.
  if (refreshView_) refreshView_->refreshScrollViewDidScroll(scrollView);
}

void JWMailBoxController::scrollViewDidEndDragging(ScrollView& scrollView, bool) {
  if (refreshView_) refreshView_->refreshScrollViewDidEndDragging(scrollView);
}

// The pull itself is answered by a fixed delay of kPullDelay. The header then closes and the
// request starts, with the activity indicator showing its progress.
void JWMailBoxController::refreshTableHeaderDidTriggerRefresh(RefreshTableHeaderView&) {
  reloading_ = true;
  std::weak_ptr<JWMailBoxController> weak = std::static_pointer_cast<JWMailBoxController>(shared_from_this());
  pullTimer_ = platform::Timer::oneShot(platform::mainQueue(), platform::Seconds(kPullDelay), [weak] {
    auto self = weak.lock();
    if (!self) return;
    // Cleared before the header is told, because the header can ask
    // refreshTableHeaderDataSourceIsLoading and must not hear that loading still goes on.
    self->reloading_ = false;
    self->refreshView_->refreshScrollViewDataSourceDidFinishedLoading(*self->tableView_);
    self->pullNotice();
  });
}

bool JWMailBoxController::refreshTableHeaderDataSourceIsLoading(RefreshTableHeaderView&) { return reloading_; }

std::optional<platform::Clock::WallTime> JWMailBoxController::refreshTableHeaderDataSourceLastUpdated(
    RefreshTableHeaderView&) {
  return platform::clock()->wallNow();
}

// ---- details

JWMailDetailsController::JWMailDetailsController() = default;

void JWMailDetailsController::loadView() {
  auto root = std::make_shared<View>(Screen::bounds());
  contentMessageLabel_ = std::make_shared<Label>(Rect{15, 15, 290, 20});
  contentMessageLabel_->setFont(Font::systemFont(16));
  contentMessageLabel_->setTextColor(m::kLightGrey);
  contentMessageLabel_->setNumberOfLines(0);
  contentMessageLabel_->setBackgroundColor(Color::clear());
  root->addSubview(contentMessageLabel_);
  // The y of 55 follows the rule of resetMessageAndLabels for a text of minimum height: 15 + 20
  // for the label and a gap of 20.
  bottomView_ = std::make_shared<View>(Rect{0, 55, 320, 110});
  bottomView_->setBackgroundColor(Color::clear());
  dateLabel_ = std::make_shared<Label>(Rect{15, 0, 290, 20});
  dateLabel_->setFont(Font::systemFont(13));
  dateLabel_->setTextColor(m::kGrey);
  dateLabel_->setTextAlignment(TextAlignment::Right);
  dateLabel_->setBackgroundColor(Color::clear());
  bottomView_->addSubview(dateLabel_);
  previousButton_ = std::make_shared<Button>(Rect{15, 36, 135, 34});
  nextButton_ = std::make_shared<Button>(Rect{170, 36, 135, 34});
  for (auto& [button, title] : {std::pair{previousButton_, "上一条"}, std::pair{nextButton_, "下一条"}}) {
    button->setTitle(localized(title), ControlStateNormal);
    button->setTitleColor(m::kLightGrey, ControlStateNormal);
    button->setBorderWidth(1);
    button->setBorderColor(palette::kControlGrey);
    button->setCornerRadius(4);
    bottomView_->addSubview(button);
  }
  remindLabel_ = std::make_shared<Label>(Rect{15, 80, 290, 20});
  remindLabel_->setFont(Font::systemFont(12));
  remindLabel_->setTextColor(m::kGrey);
  remindLabel_->setTextAlignment(TextAlignment::Center);
  remindLabel_->setBackgroundColor(Color::clear());
  bottomView_->addSubview(remindLabel_);
  root->addSubview(bottomView_);
  setView(root);
}

void JWMailDetailsController::viewDidLoad() {
  JWBaseViewController::viewDidLoad();
  setTitle(localized("消息详情"));
  navigationItem().hidesBackButton = true;
  navigationItem().leftBarButtonItem = JWFactory::backButtonAddTo(this);
  view()->setBackgroundColor(m::kScreenBackground);
  setTitle(localized("消息详情"));  // shows the bar items
  remindLabel_->setText(localized("左(右)滑动可切换下(上)个"));
  // The buttons and recognizers belong to views this controller owns, so their actions hold it
  // weakly to avoid a cycle.
  std::weak_ptr<JWMailDetailsController> weak = std::static_pointer_cast<JWMailDetailsController>(shared_from_this());
  previousButton_->addTarget([weak](Control&) { if (auto s = weak.lock()) s->previousButton(); },
                             ControlEventTouchUpInside);
  nextButton_->addTarget([weak](Control&) { if (auto s = weak.lock()) s->onNextButton(); }, ControlEventTouchUpInside);
  for (bool left : {true, false}) {
    auto swipe = std::make_shared<SwipeGestureRecognizer>([weak, left](GestureRecognizer&) {
      if (auto s = weak.lock()) s->onSwipGestureRecognizer(left);
    });
    swipe->setDirection(left ? SwipeDirectionLeft : SwipeDirectionRight);
    view()->addGestureRecognizer(swipe);
  }
}

void JWMailDetailsController::viewWillAppear(bool animated) {
  JWBaseViewController::viewWillAppear(animated);
  resetMessageAndLabels();
}

// Setting the same notice again does nothing, so the text doesn't fade anew. Before the view is
// loaded the notice is just stored, and viewWillAppear fills the labels later.
void JWMailDetailsController::setCurrenNotice(const Json& notice) {
  if (notice == currenNotice_) return;
  currenNotice_ = notice;
  if (isViewLoaded()) resetMessageAndLabels();
}

// Gives -1 if the current notice is not in the list; the callers check for that before they index.
int JWMailDetailsController::currentIndex() const {
  const auto it = std::find(allNotices_.begin(), allNotices_.end(), currenNotice_);
  return it == allNotices_.end() ? -1 : int(it - allNotices_.begin());
}

void JWMailDetailsController::resetMessageAndLabels() {
  if (!isViewLoaded()) return;
  contentMessageLabel_->setText("");
  const std::string content = jwnotice::shownContent(currenNotice_);
  auto label = contentMessageLabel_;
  auto bottom = bottomView_;
  AnimationOptions options;
  // A quick second tap starts from where the running animation stands, so the lower block doesn't
  // jump.
  options.beginFromCurrentState = true;
  // Captures the views and the text, not the controller, so the animation may outlast the screen.
  Animator::animate(0.3, 0, options, [label, bottom, content] {
    label->setText(content);
    const Size fitted = label->sizeThatFits({290, 10000});
    Rect frame = label->frame();
    // The label keeps at least 20 points, and the block below follows its end: a text 100 high
    // ends at 115 and puts the buttons' block at y 135.
    frame.size.height = std::max(20.0, fitted.height);
    label->setFrame(frame);
    Rect b = bottom->frame();
    b.origin.y = frame.maxY() + 20;
    bottom->setFrame(b);
  });
  dateLabel_->setText(jwnotice::shownDate(jwnotice::created(currenNotice_)));
}

// The list runs newest first, so next means older. Both buttons come back before the move, and the
// position is then looked up again: going from index 1 to 2 of three notices hides the next
// button. A tap on the last notice moves nothing and just hides the button.
void JWMailDetailsController::onNextButton() {
  const int index = currentIndex();
  if (index >= 0 && index + 1 < int(allNotices_.size())) {
    previousButton_->setHidden(false);
    nextButton_->setHidden(false);
    setCurrenNotice(allNotices_[std::size_t(index + 1)]);
  }
  if (currentIndex() == int(allNotices_.size()) - 1) nextButton_->setHidden(true);
}

void JWMailDetailsController::previousButton() {
  const int index = currentIndex();
  if (index > 0) {
    previousButton_->setHidden(false);
    nextButton_->setHidden(false);
    setCurrenNotice(allNotices_[std::size_t(index - 1)]);
  }
  // Looked up after the move, so arriving at the newest notice hides this button. A notice missing
  // from the list gives -1 and leaves it as it is.
  if (currentIndex() == 0) previousButton_->setHidden(true);
}

// Left moves to the next, older notice and right to the previous, newer one. At an end, or with a
// notice missing from the list, the label says so and shakes, and the notice stays.
void JWMailDetailsController::onSwipGestureRecognizer(bool left) {
  const int index = currentIndex();
  if (!left && index <= 0) {
    remindLabel_->setText(localized("已经是最新一个了"));
    reminLabelAnimation();
    return;
  }
  if (left && (index < 0 || index + 1 >= int(allNotices_.size()))) {
    remindLabel_->setText(localized("已经是最早一个了"));
    reminLabelAnimation();
    return;
  }
  // Puts the hint back after an earlier end message. The move goes through the button methods, so
  // the buttons are shown and hidden the same way for swipes and taps.
  remindLabel_->setText(localized("左(右)滑动可切换下(上)个"));
  if (left)
    onNextButton();
  else
    previousButton();
}

void JWMailDetailsController::reminLabelAnimation() { mailShakeStep(remindLabel_, 0); }
