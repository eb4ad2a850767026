/*
 * Shows the side menu: a user header above a table of foldable sections, with each row opening a
 * screen in the centre of the root menu controller. Rows come from a saved list or the built-in
 * one, and a tap is turned into a screen by the row's identifier. The selected index and the
 * screens held by the rows are shared state that selection, folding and the settings button must
 * keep in step. The avatar is shown from storage first and then replaced by a download, and a tap
 * on the user header slides a small account panel out from behind it.
 */
#include "ui/shell/JWLeftMenuController.h"

#include <nlohmann/json.hpp>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <cmath>
#include <numbers>

#include "engine/core/JQAppData.h"
#include "engine/core/JQDateFormatter.h"
#include "engine/core/JQOrder.h"
#include "engine/core/JQServerConfig.h"
#include "engine/core/JQSubAccount.h"
#include "engine/core/JQUserData.h"
#include "engine/core/JQUserDefaults.h"
#include "engine/core/JWFiles.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/MainQueue.h"
#include "ui/ipo/JWIPOSSubscribeController.h"
#include "ui/kit/JQSubAccountBased.h"
#include "ui/kit/JWBaseNavController.h"
#include "ui/kit/JWSystemVersion.h"
#include "ui/quote/DataFolderDisk.h"
#include "ui/quote/JWWarrantKingController.h"
#include "ui/shell/JWMenuController.h"
#include "ui/shell/JWShellArtwork.h"
#include "ui/trade/JWCapitalAccountController.h"
#include "ui/trade/JWHistoryController.h"
#include "ui/trade/JWMiniAccountController.h"
#include "ui/trade/JWPositionController.h"
#include "ui/trade/JWTriggersController.h"
#include "ui/uikit/Animator.h"
#include "ui/uikit/BoundedImage.h"
#include "ui/uikit/Font.h"
#include "ui/uikit/NavigationController.h"
#include "ui/uikit/Palette.h"
#include "ui/uikit/Screen.h"
#include "ui/uikit/ScreenRegistry.h"
#include "ui/uikit/TapGestureRecognizer.h"
#include "ui/uikit/Touch.h"
#include "ui/uikit/Window.h"

using namespace uikit;

namespace {
const Color kMenuBackground = palette::kHeaderBackground;
const Color kTableBackground = palette::kMenuRow;
const Color kHeaderFill = palette::kMenuHeaderFill;
const Color kHeaderText = palette::kMenuHeaderText;
const Color kHeaderLine = palette::kMenuHeaderLine;

// The menu makes headers for sections 1 to 3 only; section 0 is shown without one.
std::string headerTitle(int section) {
  switch (section) {
    case 0:
      return "我的";
    case 1:
      return "港股";
    case 2:
      return "美股";
    case 3:
      return "更多";
    default:
      return "其他";
  }
}
}  // namespace

// ---- section header

JWMenuHeaderView::JWMenuHeaderView(int section) : View(Rect{0, 0, 320, kHeight}), section_(section) {
  jwartwork::registerShellArtwork();
  title_ = headerTitle(section);
  setBackgroundColor(kHeaderFill);
  // Section 0 gets no arrow, and touchesEnded ignores it as well, so a touch cannot fold it.
  if (section != 0) {
    arrow_ = std::make_shared<ImageView>(Image::named("menu_arrow.png"));
    arrow_->setFrame({213, 8, 13, 8});
    addSubview(arrow_);
  }
  // Only the two market sections show a flag and a clock. For the others timeLabel_ and formatter_
  // stay null, which updateClock checks for.
  if (section != 1 && section != 2) return;
  const bool us = section == 2;
  flag_ = Image::named(us ? "us_national_flag.png" : "hk_national_flag.png");
  timeLabel_ = std::make_shared<Label>(Rect{68, 3, 140, 20});
  timeLabel_->setBackgroundColor(Color::clear());
  timeLabel_->setTextColor(kHeaderText);
  timeLabel_->setFont(Font::boldSystemFont(11));
  timeLabel_->setClipsToBounds(true);
  addSubview(timeLabel_);
  if (us)
    formatter_ = std::make_unique<JQUSTDateFormatter>();
  else
    formatter_ = std::make_unique<JQHKTDateFormatter>();
  // The label and the formatter have to be complete before the observers below are added, because
  // the Initial option asks for a first call without waiting for a change.
  formatter_->setDateFormat(kClockPattern);
  auto* data = JQAppData::shareInstance();
  // The state is announced through its text.
  for (const char* key :
       {JQAppData::kServerTimeKey, us ? JQAppData::kUSMarketStateStringKey : JQAppData::kMarketStateStringKey}) {
    // The header is owned by the menu on the main queue; the tokens end with it.
    tokens_.push_back(data->observe(key, platform::ObservingOptions::New | platform::ObservingOptions::Initial,
                                    [this](const platform::ObservedChange&) { updateClock(); }));
  }
}

JWMenuHeaderView::~JWMenuHeaderView() = default;

// Runs for a change of either the time or the market state and rebuilds the whole text from both.
// The time is cut to the whole second, so 1000.9 is shown as second 1000. A missing time or state
// becomes empty text, leaving the space between them.
void JWMenuHeaderView::updateClock() {
  if (!timeLabel_ || !formatter_) return;
  auto* data = JQAppData::shareInstance();
  const auto time = data->serverTime();
  const auto state = section_ == 2 ? data->usMarketStateString() : data->marketStateString();
  std::string text = time ? formatter_->stringFromDate(int64_t(std::floor(*time))) : std::string();
  text += " ";
  text += state.value_or("");
  timeLabel_->setText(text);
}

// Sets the state at once and lets only the arrow lag behind: it turns to 0 when unfolded and by
// half a turn when folded. The delegate is not told here; touchesEnded does that, so a caller from
// code must refresh the table itself.
void JWMenuHeaderView::setUnfold(bool unfold) {
  unfold_ = unfold;
  if (!arrow_) return;
  auto arrow = arrow_;
  const double angle = unfold ? 0.0 : -std::numbers::pi;
  std::weak_ptr<View> weak = weak_from_this();
  Animator::animate(
      0.3, 0, AnimationOptions{AnimationCurve::EaseInOut, true},
      [arrow, angle] { arrow->setTransform(AffineTransform::rotation(angle)); },
      [weak](bool) {
        if (auto self = weak.lock()) self->setNeedsDisplay();
      });
}

void JWMenuHeaderView::drawRect(GraphicsContext& context, const Rect& rect) {
  context.setFillColor(kHeaderFill);
  context.fillRect(rect);
  double titleX = 6;
  if (flag_) {
    context.drawImage(flag_, Rect{6, 6, 16, 12});
    // Leaves 4 points after the flag, which ends at 6 + 16 = 22.
    titleX = 26;
  }
  TextStyle style;
  style.font = Font::fontWithName("STHeitiTC-Medium", 14);
  style.color = kHeaderText;
  context.drawText(title_, Rect{titleX, 5, 60, 16}, style);
  context.setFillColor(kHeaderLine);
  context.fillRect(Rect{rect.x(), rect.maxY() - 0.5, rect.width(), 0.5});
}

void JWMenuHeaderView::touchesEnded(const TouchList& touches) {
  if (touches.empty() || section_ == 0) return;
  // Only touches from this x rightwards fold the section; the left part of the header does
  // nothing.
  if (touches.front()->locationInView(this).x < kFoldTouchMinX) return;
  // The state must flip before the delegate is called, as the menu reloads its table in that call
  // and numberOfRowsInSection reads unfold() to count the rows.
  setUnfold(!unfold_);
  if (delegate_) delegate_->menuHeaderViewCommandSectionUnfold(*this, unfold_);
}

// ---- menu

JWLeftMenuController::JWLeftMenuController() = default;

JWLeftMenuController::~JWLeftMenuController() {
  // A download still under way must not call back into a menu that is gone.
  if (avatarCall_) avatarCall_->cancel();
  tokens_.clear();
  // The table holds plain pointers to this controller and may be retained elsewhere, so both are
  // cleared.
  if (table_) {
    table_->setDataSource(nullptr);
    table_->setTableDelegate(nullptr);
  }
}

// Each entry gives identifier, title, section, constantIndex and priority. The identifiers are
// compared as text in didSelectRowAtIndexPath, so a change of spelling, even in
// "kMenuItemOrderTradeHisotryUS", has to be made in both places. Within a section the rows appear
// in the order of this list; loadMenuItems does not sort by priority.
std::vector<JWMenuItemAttributes> JWLeftMenuController::defaultMenuItems() {
  return {
      {"kMenuItemWatchList", "自选股", 0, true, 0},
      {"kMenuItemTradeHK", "港股交易", 1, true, 1},
      {"kMenuItemOrderHistoryHK", "港股订单", 1, true, 2},
      {"kMenuItemTriggersHK", "条件交易管理", 3, true, 3},
      {"kMenuItemPositionHK", "港股持仓", 1, true, 4},
      {"kMenuItemAccountHK", "港股账户", 1, true, 5},
      {"kMenuItemWarrantKingHK", "港股窝轮王", 3, false, 6},
      {"kMenuItemTradeUS", "美股交易", 2, true, 8},
      {"kMenuItemOrderTradeHisotryUS", "美股订单", 2, true, 9},
      {"kMenuItemPositionUS", "美股持仓", 2, true, 10},
      {"kMenuItemAccountUS", "美股账户", 2, true, 11},
      {"kMenuItemIpoSubscribe", "新股认购", 3, false, 12},
      {"kMenuItemUserNotifications", "系统消息", 0, false, 13},
  };
}

// Reads the saved menu entry by entry, dropping a bad entry without losing the good ones.
// Identifier, title and section are required; the other two fields keep their defaults when absent
// or of the wrong type.
std::vector<JWMenuItemAttributes> JWLeftMenuController::menuItemList() {
  const auto saved = JWFiles::getArrayForKey("kKeyMenuItems");
  if (!saved || !saved->is_array() || saved->empty()) return defaultMenuItems();
  std::vector<JWMenuItemAttributes> items;
  for (const auto& entry : *saved) {
    if (items.size() >= 64) break;  // a menu, not a list without end
    const auto id = entry.find(kKeyMenuItemIndentifierSting);
    const auto title = entry.find(kKeyMenuItemTitleString);
    const auto section = entry.find(kKeyMenuSectionNumberValue);
    // The section becomes an array index later, so it is checked as a 64-bit number before it is
    // narrowed: 4294967296 would otherwise turn into section 0.
    if (!entry.is_object() || id == entry.end() || !id->is_string() || title == entry.end() || !title->is_string() ||
        section == entry.end() || !section->is_number_integer() || section->get<int64_t>() < 0 ||
        section->get<int64_t>() > 3) {
      LOG_WARN("saved menu item dropped: {}", entry.dump());
      continue;
    }
    JWMenuItemAttributes item;
    item.identifier = id->get<std::string>();
    item.title = title->get<std::string>();
    item.section = int(section->get<int64_t>());
    if (auto c = entry.find(kKeyMenuItemIsConstantIndexBoolValue); c != entry.end() && c->is_boolean())
      item.constantIndex = c->get<bool>();
    if (auto p = entry.find(kKeyMenuItemDefaultPriorityLevelNumberValue); p != entry.end() && p->is_number_integer())
      item.priority = int(p->get<int64_t>());
    items.push_back(std::move(item));
  }
  // If every saved entry was dropped, the built-in list is used, so the menu is never left without
  // rows.
  return items.empty() ? defaultMenuItems() : items;
}

// Slashes at the end of the host are removed so that the path starts with exactly one: host "h//",
// user 7 and second 100 give "h/icon-7-50-100". The time makes the address differ from one second
// to the next, which keeps a cache from answering with an old picture. The user ID is written as a
// signed number, so one above the signed 64-bit range comes out negative.
std::string JWLeftMenuController::avatarURL(const std::string& webHost, uint64_t userID, int64_t unixSeconds) {
  std::string host = webHost;
  while (!host.empty() && host.back() == '/') host.pop_back();
  return host + "/icon-" + std::to_string(int64_t(userID)) + "-50-" + std::to_string(unixSeconds);
}

const std::shared_ptr<ViewController>& JWLeftMenuController::defaultCenterController() const { return defaultCenter_; }

// Works before and after the rows exist: rows already loaded are updated here, and loadMenuItems
// gives the stored controller to a watch-list row it makes later.
void JWLeftMenuController::setDefaultCenterController(std::shared_ptr<ViewController> controller) {
  defaultCenter_ = std::move(controller);
  for (const auto& section : items_)
    for (const auto& row : section)
      if (row->attributeDic().identifier == "kMenuItemWatchList") row->setTargetController(defaultCenter_);
}

// Looks up the chain of parents first and falls back to the application window's root. The result
// is null when neither is a JWMenuController, so callers have to check it.
JWMenuController* JWLeftMenuController::root() const {
  // The root holds the container that holds this menu.
  for (ViewController* p = parentViewController(); p; p = p->parentViewController())
    if (auto* menu = dynamic_cast<JWMenuController*>(p)) return menu;
  if (auto* window = Window::applicationWindow())
    return dynamic_cast<JWMenuController*>(window->rootViewController().get());
  return nullptr;
}

void JWLeftMenuController::loadView() {
  jwartwork::registerShellArtwork();
  // On system 7 the view reaches under the status bar, so the header grows by its height and its
  // contents move down. Before that the view itself is made shorter instead.
  const double top = jwIsSystemVersion7() ? Screen::kStatusBarHeight : 0;
  Rect frame = Screen::bounds();
  if (!jwIsSystemVersion7()) frame.size.height -= Screen::kStatusBarHeight;
  auto root = std::make_shared<View>(frame);
  root->setBackgroundColor(kMenuBackground);
  setView(root);
  const double width = frame.width();
  userInfoView_ = std::make_shared<View>(Rect{0, 0, width, 44 + top});
  userInfoView_->setBackgroundColor(kMenuBackground);
  std::weak_ptr<ViewController> weak = weak_from_this();
  auto tap = std::make_shared<TapGestureRecognizer>([weak](GestureRecognizer& r) {
    if (auto self = std::static_pointer_cast<JWLeftMenuController>(weak.lock())) self->handleTapGes(r);
  });
  // Lets gestureRecognizerShouldReceiveTouch keep the settings button's touches away from this
  // tap.
  tap->setDelegate(this);
  userInfoView_->addGestureRecognizer(tap);
  userImageView_ = std::make_shared<ImageView>(Rect{0, top, 44, 44});
  userInfoView_->addSubview(userImageView_);
  userNameLabel_ = std::make_shared<Label>(Rect{50, top + 4, 200, 20});
  userNameLabel_->setBackgroundColor(Color::clear());
  userNameLabel_->setTextColor(palette::kEmphasisGrey);
  userNameLabel_->setFont(Font::boldSystemFont(15));
  userInfoView_->addSubview(userNameLabel_);
  userIDLabel_ = std::make_shared<Label>(Rect{50, top + 24, 200, 18});
  userIDLabel_->setBackgroundColor(Color::clear());
  userIDLabel_->setTextColor(palette::kSecondaryGrey);
  userIDLabel_->setFont(Font::boldSystemFont(12));
  userInfoView_->addSubview(userIDLabel_);
  settingButton_ = std::make_shared<Button>(Rect{197, top + 2, 40, 40});
  settingButton_->setImage(Image::named("menu_top_set.png"), ControlStateNormal);
  settingButton_->addTarget(
      [weak](Control&) {
        if (auto self = std::static_pointer_cast<JWLeftMenuController>(weak.lock())) self->handleSettingButton();
      },
      ControlEventTouchUpInside);
  userInfoView_->addSubview(settingButton_);
  const double headerBottom = userInfoView_->frame().maxY();
  table_ = std::make_shared<TableView>(Rect{0, headerBottom, width, frame.height() - headerBottom});
  table_->setBackgroundColor(kTableBackground);
  table_->setAutoresizingMask(AutoresizingFlexibleHeight);
  table_->setDataSource(this);
  table_->setTableDelegate(this);
  table_->setRowHeight(kRowHeight);
  // The order sets the layers: the header is added after the table and so lies above it.
  // handleTapGes later puts the account panel between the two.
  root->addSubview(table_);
  root->addSubview(userInfoView_);
  // Shown as the header of section 4, which has no rows and so closes the list with a plain strip.
  closingView_ = std::make_shared<View>(Rect{0, 0, 320, 25});
  closingView_->setBackgroundColor(kHeaderFill);
}

void JWLeftMenuController::viewDidLoad() {
  JWBaseViewController::viewDidLoad();
  // The rows must be loaded before one can be selected.
  loadMenuItems();
  // Marks the first row as current without going through didSelectRowAtIndexPath, so no screen is
  // opened or replaced on loading.
  selectedIndex_ = IndexPath{0, 0};
  selectCurrentRow();
  loadStoredAvatar();
  startAvatarDownload();
  std::weak_ptr<ViewController> weak = weak_from_this();
  auto* data = JQAppData::shareInstance();
  for (const auto& path : {platform::keyPath(JQAppData::kUserKey, JQUserData::kNickNameKey),
                           platform::keyPath(JQAppData::kUserKey, JQUserData::kUserIDKey)}) {
    tokens_.push_back(data->observe(path, platform::ObservingOptions::New | platform::ObservingOptions::Initial,
                                    [weak](const platform::ObservedChange&) {
                                      if (auto self = std::static_pointer_cast<JWLeftMenuController>(weak.lock()))
                                        self->updateUserLabels();
                                    }));
  }
  updateUserLabels();
}

void JWLeftMenuController::updateUserLabels() {
  // Without a user both labels are emptied, so the name of an earlier user does not stay on
  // screen.
  auto user = JQAppData::shareInstance()->user();
  userNameLabel_->setText(user ? user->nickName() : std::string());
  userIDLabel_->setText(user ? user->identifier().value_or("") : std::string());
}

// Both stored and downloaded avatars pass through here. The byte limit is checked before any
// decoding, and the decoder is given a limit on pixels and the side length to be stored, so a
// small file that unpacks into a huge picture is refused too. Empty data gives no picture and no
// log line.
std::optional<QImage> JWLeftMenuController::avatarPicture(std::string_view data) {
  if (data.size() > kAvatarMaxBytes) return std::nullopt;
  auto picture = uikit::decodeImageWithin(data, kAvatarMostPixels, kAvatarStoredSide);
  if (!picture && !data.empty()) LOG_INFO("avatar of {} bytes refused: no picture, or a picture too large", data.size());
  return picture;
}

// Encodes the scaled picture as PNG, which loses nothing, so the next start shows the same pixels.
// The buffer writes straight into the byte array, which is declared first so that it outlives the
// buffer.
std::vector<uint8_t> JWLeftMenuController::avatarFileData(const QImage& picture) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, "PNG");
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

void JWLeftMenuController::loadStoredAvatar() {
  Image avatar;
  if (auto stored = JWFiles::getAvatorDataForCurrentAccount(JQUserDefaults::userIDOf(JQAppData::shareInstance()))) {
    // An earlier version stored the answer as it came: it passes the same bound.
    if (auto picture = avatarPicture(std::string_view(reinterpret_cast<const char*>(stored->data()), stored->size())))
      avatar = Image(*picture, 1.0);
  }
  // The placeholder stands in both when nothing is stored and when the stored data was refused.
  userImageView_->setImage(avatar ? avatar : Image::named("menu_user_avator.png"));
}

void JWLeftMenuController::startAvatarDownload() {
  auto user = JQAppData::shareInstance()->user();
  auto config = JQServerConfig::current();
  // Without a user, a configuration or a host there is nothing to ask for, and the picture set by
  // loadStoredAvatar stays.
  if (!user || !config || config->webHost.empty()) return;
  platform::HttpClient::Request request;
  request.url = avatarURL(config->webHost, user->userID(),
                          int64_t(std::floor(platform::clock()->secondsSince1970())));
  request.headers.push_back({"Cache-Control", "no-cache"});
  platform::HttpClient::Options options;
  // The timeout is held in seconds and may have a fraction: 1.5 becomes 1500 milliseconds.
  options.timeout = std::chrono::milliseconds(int64_t(avatarTimeout_ * 1000));
  // The same limit as in avatarPicture, given to the transfer as well.
  options.maxBytes = kAvatarMaxBytes;
  std::weak_ptr<ViewController> weak = weak_from_this();
  // The answer is delivered on the main queue, where views may be changed. The user ID is copied
  // when the request starts, so the picture is stored for the user it was requested for even if
  // another one is current when it arrives.
  avatarCall_ = platform::HttpClient::start(
      request, options, platform::mainQueue(),
      [weak, userID = user->userID()](const platform::HttpClient::Result& result) {
        // Held weakly: a menu gone meanwhile (logout) is never touched.
        auto self = std::static_pointer_cast<JWLeftMenuController>(weak.lock());
        if (!self) return;
        // The call is over, so its handle is dropped and the destructor has nothing left to
        // cancel.
        self->avatarCall_.reset();
        // A failed or empty answer leaves the picture already on screen and the stored one
        // untouched.
        if (!result.ok() || result.body.empty()) {
          LOG_INFO("avatar not loaded: {}", result.error);
          return;
        }
        const auto picture = avatarPicture(result.body);
        if (!picture) {
          LOG_INFO("avatar answer is not a usable image ({} bytes)", result.body.size());
          return;
        }
        self->userImageView_->setImage(Image(*picture, 1.0));
        // The scaled picture is kept, so no later start decodes the large one.
        JWFiles::setAvatarDataForCurrenAccount(avatarFileData(*picture), userID, dataFolderDisk());
      });
}

// Rebuilds headers and rows from the start, so screens held by the old rows are let go with them.
// Section s has its header at index s - 1, as section 0 has none.
void JWLeftMenuController::loadMenuItems() {
  for (auto& section : items_) section.clear();
  for (int s = 1; s <= 3; ++s) {
    headers_[std::size_t(s - 1)] = std::make_shared<JWMenuHeaderView>(s);
    headers_[std::size_t(s - 1)]->setDelegate(this);
  }
  for (const auto& item : menuItemList()) {
    if (item.section < 0 || item.section > 3) continue;
    // Each item gets a cell of its own that lives as long as the list. The cell also holds the
    // row's screen, so it cannot be recycled for another row.
    auto cell = std::make_shared<JWMenuItem>();
    cell->setupWithAttributes(item);
    if (item.identifier == "kMenuItemWatchList") cell->setTargetController(defaultCenter_);
    items_[std::size_t(item.section)].push_back(cell);
  }
  // The table does not exist until loadView has run.
  if (table_) table_->reloadData();
}

// A folded section reports no rows, though its cells stay in items_ and keep their screens.
// Section 0 is always open, and section 4 has a header only.
int JWLeftMenuController::numberOfRowsInSection(TableView&, int section) {
  if (section < 0 || section > 3) return 0;
  if (section > 0 && (!headers_[std::size_t(section - 1)] || !headers_[std::size_t(section - 1)]->unfold())) return 0;
  return int(items_[std::size_t(section)].size());
}

std::shared_ptr<TableViewCell> JWLeftMenuController::cellForRowAtIndexPath(TableView&, IndexPath path) {
  // The path is used unchecked; it has to come from the counts given by numberOfRowsInSection.
  const auto& rows = items_[std::size_t(path.section)];
  auto cell = rows[std::size_t(path.row)];
  // The last row of a section goes without a separator: with 5 rows, row 4 gives 4 + 1 == 5.
  cell->setShowSeparator(std::size_t(path.row) + 1 != rows.size());
  cell->setOpaque(true);
  return cell;
}

std::shared_ptr<View> JWLeftMenuController::viewForHeaderInSection(TableView&, int section) {
  if (section >= 1 && section <= 3) return headers_[std::size_t(section - 1)];
  if (section == 4) return closingView_;
  return nullptr;
}

// Highlights the current row only if the table shows it. In a folded section the count is 0, so
// nothing is highlighted, but the index is kept and the row lights up again when the section is
// unfolded.
void JWLeftMenuController::selectCurrentRow() {
  if (!table_) return;
  if (selectedIndex_) {
    const int s = selectedIndex_->section;
    if (s >= 0 && s < 4 && selectedIndex_->row < table_->numberOfRowsInSection(s))
      table_->selectRowAtIndexPath(*selectedIndex_, true);
  }
}

// Turns the tapped row's identifier into a screen. The branches either set a screen, which then
// becomes the centre, or leave it null, in which case the selection goes back to where it was.
void JWLeftMenuController::didSelectRowAtIndexPath(TableView&, IndexPath path) {
  auto* menu = root();
  // A tap on the current row only brings its screen back into view; building it again would lose
  // the state the user left there.
  if (selectedIndex_ && *selectedIndex_ == path) {
    if (menu) menu->showCenterPanelControllerAnimated(true);
    return;
  }
  JWMenuItem& row = *items_[std::size_t(path.section)][std::size_t(path.row)];
  const std::string id = row.attributeDic().identifier;
  auto user = JQAppData::shareInstance()->user();
  std::shared_ptr<ViewController> screen;
  std::shared_ptr<JQSubAccount> account;
  auto make = [](const char* name) { return ScreenRegistry::instantiateViewControllerWithIdentifier(name); };
  // The account goes to the screen before its navigation loads its view, so
  // the title it shows on loading is that of the account's market.
  auto makeForAccount = [&make](const char* name, const std::shared_ptr<JQSubAccount>& account) {
    auto root = make(name);
    if (!root) return std::shared_ptr<ViewController>();
    // With no user or no such account the screen is still opened, just without an account being
    // set.
    if (auto* based = dynamic_cast<JQSubAccountBased*>(root.get()); based && account) based->setSubAccount(account);
    return std::shared_ptr<ViewController>(JWBaseNavController::initWithCoder(root));
  };
  if (id == "kMenuItemWatchList") {
    // The watch list is not built here but reuses the default centre controller, so it keeps its
    // state while other rows are open.
    if (!row.targetController()) row.setTargetController(defaultCenter_);
    screen = row.targetController();
  } else if (id == "kMenuItemTradeHK") {
    // A trade row hands an empty order of its market to the root and leaves the screen null, so it
    // never becomes the current row.
    if (menu) menu->showTradeViewWithOrder(std::make_shared<JQHOrder>());
  } else if (id == "kMenuItemTradeUS") {
    if (menu) menu->showTradeViewWithOrder(std::make_shared<JQUOrder>());
  } else if (id == "kMenuItemOrderHistoryHK") {
    screen = make(JWHistoryController::kNavIdentifier);
  } else if (id == "kMenuItemTriggersHK") {
    screen = make(JWTriggersController::kNavIdentifier);
  } else if (id == "kMenuItemPositionHK" || id == "kMenuItemPositionUS") {
    if (user) account = id == "kMenuItemPositionUS" ? user->usAccount() : std::shared_ptr<JQSubAccount>(user->hkAccount());
    screen = makeForAccount(JWPositionController::kIdentifier, account);
  } else if (id == "kMenuItemAccountHK" || id == "kMenuItemAccountUS") {
    if (user) account = id == "kMenuItemAccountUS" ? user->usAccount() : std::shared_ptr<JQSubAccount>(user->hkAccount());
    screen = makeForAccount(JWCapitalAccountController::kIdentifier, account);
  } else if (id == "kMenuItemWarrantKingHK") {
    screen = make(JWWarrantKingController::kNavIdentifier);
  } else if (id == "kMenuItemOrderTradeHisotryUS") {
    screen = make(JWUHistoryController::kNavIdentifier);
  } else if (id == "kMenuItemIpoSubscribe") {
    screen = make(JWIPOSSubscribeController::kNavIdentifier);
    row.hideTips();
  } else if (id == "kMenuItemUserNotifications") {
    screen = make("JWMailBoxController_nav");
  } else if (id == "kMenuItemAbout") {
    // This identifier and the next are not in the built-in list, so their rows appear only if a
    // saved menu names them.
    screen = make("JWAboutController_nav");
  } else if (id == "kMenuItemSetting") {
    screen = make("JWSettingController_nav");
  }
  if (screen) {
    // The row keeps the screen it put in the centre; the row that had the
    // centre before lets its screen go (the watch list's is kept anyway).
    if (JWMenuItem* before = selectedRow(); before && before != &row && before->targetController() != defaultCenter_)
      before->setTargetController(nullptr);
    row.setTargetController(screen);
    // The root is told after the row has taken hold of the screen, and the index changes last,
    // since selectedRow() above still needed the old one.
    if (menu) menu->setCenterPanelController(screen);
    selectedIndex_ = path;
  } else {
    // The trade rows and the rows that open nothing keep the highlight on
    // the screen in the centre.
    table_->deselectRowAtIndexPath(path, false);
    selectCurrentRow();
  }
}

// Finds the current row in items_ rather than in the table, so it works for a folded section too.
// An index outside the list gives null; a negative one becomes a huge unsigned number and fails
// the same test.
JWMenuItem* JWLeftMenuController::selectedRow() const {
  if (!selectedIndex_) return nullptr;
  const auto s = std::size_t(selectedIndex_->section), r = std::size_t(selectedIndex_->row);
  if (s >= items_.size() || r >= items_[s].size()) return nullptr;
  return items_[s][r].get();
}

void JWLeftMenuController::handleSettingButton() {
  // The settings screen belongs to no row, so the row that had the centre lets its screen go,
  // except for the default centre controller, which is kept.
  if (JWMenuItem* before = selectedRow(); before && before->targetController() != defaultCenter_)
    before->setTargetController(nullptr);
  if (selectedIndex_) table_->deselectRowAtIndexPath(*selectedIndex_, true);
  // With no current row, a tap on any row, including the one left just now, counts as a new choice
  // and opens its screen.
  selectedIndex_.reset();
  if (auto screen = ScreenRegistry::instantiateViewControllerWithIdentifier("JWSettingController_nav"))
    if (auto* menu = root()) menu->setCenterPanelController(screen);
}

void JWLeftMenuController::menuHeaderViewCommandSectionUnfold(JWMenuHeaderView&, bool unfold) {
  // Folding changes the number of rows, so the table has to count again; the highlight is then set
  // anew.
  table_->reloadData();
  if (selectedIndex_) table_->selectRowAtIndexPath(*selectedIndex_, false);
  if (unfold) selectCurrentRow();
}

bool JWLeftMenuController::gestureRecognizerShouldReceiveTouch(GestureRecognizer&, const Touch& touch) {
  // Walks from the touched view up to the user header. A button or a table cell on the way keeps
  // the touch for itself, so pressing the settings button does not also open the account panel.
  for (View* v = touch.view(); v; v = v->superview()) {
    if (dynamic_cast<TableViewCell*>(v) || dynamic_cast<Button*>(v)) return false;
    if (v == userInfoView_.get()) break;
  }
  return true;
}

void JWLeftMenuController::handleTapGes(GestureRecognizer& recognizer) {
  if (recognizer.locationInView(userInfoView_.get()).x > kMiniAccountTapMaxX) return;
  // The panel's open position is the lower edge of the user header, so these values have to agree
  // with the header height set in loadView.
  const double y = jwIsSystemVersion7() ? 64 : 44;
  const double h = JWMiniAccountController::kHeight;
  // The panel is made on the first tap and again after each close, because closeMiniAccount gives
  // it up entirely. If the registry has no such screen, the tap does nothing.
  if (!miniAccount_) {
    miniAccount_ = std::dynamic_pointer_cast<JWMiniAccountController>(
        ScreenRegistry::instantiateViewControllerWithIdentifier(JWMiniAccountController::kIdentifier));
    if (!miniAccount_) return;
    // Starts fully hidden behind the header: with y = 64 and a height of 100 it would lie from -36
    // to 64.
    miniAccount_->view()->setFrame({0, y - h, 320, h});
    miniAccount_->setHideFrame({0, y - h, 320, h});
    std::weak_ptr<ViewController> weak = weak_from_this();
    // The panel's own hide button says it went, so the next tap opens it again.
    miniAccount_->setClosingHandler([weak] {
      if (auto self = std::static_pointer_cast<JWLeftMenuController>(weak.lock())) self->closeMiniAccount();
    });
    addChildViewController(miniAccount_);
    view()->insertSubviewBelow(miniAccount_->view(), userInfoView_.get());
  }
  // The copy keeps the panel alive through the animation and lets the completion see whether it is
  // still the current one.
  auto panel = miniAccount_;
  const auto& panelView = panel->view();
  panelView->setFrame(showMiniAccount_ ? Rect{0, y, 320, h} : Rect{0, y - h, 320, h});
  // showMiniAccount_ says whether the panel is open now, so the target is the opposite position.
  // With the numbers above, an opening panel moves from -36 to 64.
  const Rect to = showMiniAccount_ ? Rect{0, y - h, 320, h} : Rect{0, y, 320, h};
  std::weak_ptr<ViewController> weak = weak_from_this();
  Animator::animate(kMiniAccountDuration, [panelView, to] { panelView->setFrame(to); },
                    [weak, panel](bool) {
                      auto self = std::static_pointer_cast<JWLeftMenuController>(weak.lock());
                      // If the panel was closed or replaced during the animation, the flag now
                      // speaks for another state and must not be flipped.
                      if (!self || self->miniAccount_ != panel) return;
                      // The flag changes only once the movement is over; a panel that has just
                      // slid away is then removed.
                      self->showMiniAccount_ = !self->showMiniAccount_;
                      if (!self->showMiniAccount_) self->closeMiniAccount();
                    });
}

void JWLeftMenuController::closeMiniAccount() {
  showMiniAccount_ = false;
  if (!miniAccount_) return;
  // Moving the pointer out empties the member first, so a further call during the removal returns
  // early, while the local copy keeps the panel alive until its view is gone.
  auto panel = std::move(miniAccount_);
  panel->setClosingHandler(nullptr);
  panel->removeFromParentViewController();
  panel->view()->removeFromSuperview();
}
