/*
 * Makes one-time tips from a fixed table, decides whether each may appear, and records it as shown
 * when it goes. The state is one process-wide Lists object plus a boolean per ID in user defaults.
 * A screen declares an ID eligible, asks whether to show it, then makes the tip and adds it to a
 * view. A tap runs through handleTapGes and removeSelf to removeFromSuperview, while a removal
 * done by the superview is caught in didMoveToSuperview. Both ways end in markShownAndAnnounce,
 * which writes the flag at once and posts the notification after kEndDelay.
 */
#include "ui/kit/JWTipsView.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <utility>

#include "platform/JsonInput.h"
#include "platform/Log.h"
#include "platform/MainQueue.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "ui/kit/JWAlertArtwork.h"
#include "ui/kit/JWSystemVersion.h"
#include "ui/uikit/Screen.h"
#include "ui/uikit/TapGestureRecognizer.h"

using namespace uikit;

namespace {

constexpr double kWidth = 320;
constexpr double kShortHeight = 460;
constexpr double kTallHeight = 548;
// The picture's fixed caps: rows below the top cap keep their distance from
// the bottom on taller screens.
constexpr double kPictureLeftCap = 10;
constexpr double kPictureTopCap = 220;

// Per ID: picture and touch area (screen points; a second y for the taller
// screen). A whole-view area is marked by `whole`.
struct TipEntry {
  unsigned id;
  const char* picture;
  const char* tallPicture;
  Rect area;
  double tallY;
  bool whole;
};
// An area that follows the bottom edge has a tallY 88 above its normal y, the difference of the
// two heights (548 - 460): ID 6 goes from 430 to 518. Areas tied to the top repeat the same y. An
// empty name means no picture.
const TipEntry kTips[] = {
    {1, "", "", {0, 120, 320, 44}, 120, false},
    {2, "tips_refresh.png", "tips_refresh.png", {}, 0, true},
    {3, "tips_sort.png", "tips_sort.png", {0, 44, 240, 36}, 44, false},
    {4, "", "", {280, 380, 40, 30}, 468, false},
    {5, "tips_landscape.png", "tips_landscape_4.png", {0, 180, 320, 150}, 180, false},
    {6, "tips_back.png", "tips_back.png", {270, 430, 50, 50}, 518, false},
    {7, "tips_trade.png", "tips_trade.png", {260, 0, 60, 40}, 0, false},
    {8, "", "", {205, 130, 85, 45}, 130, false},
    {9, "tips_trade_sprite.png", "tips_trade_sprite.png", {0, 340, 320, 120}, 428, false},
    {10, "tips_today_order.png", "tips_today_order.png", {260, 0, 60, 44}, 0, false},
    {11, "tips_indicator.png", "tips_indicator.png", {0, 440, 50, 40}, 528, false},
    {12, "tips_today_share.png", "tips_today_share.png", {}, 0, false},
    {13, "tips_edit.png", "tips_edit.png", {0, 70, 320, 55}, 70, false},
    {14, "tips_account_details.png", "tips_account_details.png", {}, 0, true},
    {15, "tips_trade_type_change.png", "tips_trade_type_change.png", {}, 0, true},
};

const TipEntry* entryFor(unsigned id) {
  for (const auto& e : kTips) {
    if (e.id == id) return &e;
  }
  return nullptr;
}

// Process-wide, main thread only.
struct Lists {
  // Every tip made since the last reset, in order of making, on screen or not.
  std::vector<std::shared_ptr<JWTipsView>> live;
  // IDs allowed in this run.
  std::vector<unsigned> eligible;
  bool heldBack = false;
};
// Never deleted, so no tip is destroyed during static teardown at process exit.
Lists& lists() {
  static auto* l = new Lists;
  return *l;
}

std::string keyFor(long long id) { return kTipsKeyPrefix + std::to_string(id); }

}  // namespace

std::shared_ptr<JWTipsView> JWTipsView::initWithTipsID(unsigned tipsID) {
  auto view = std::make_shared<JWTipsView>(Key{}, tipsID);
  // Listed when made, not when shown, so shouldShowTipsWithTipsID refuses this ID from here on.
  // The list also keeps the tip alive until a reset or endRun.
  lists().live.push_back(view);
  // The view holds the recogniser, so a strong capture in its callback would be a cycle that keeps
  // both alive.
  std::weak_ptr<JWTipsView> weak = view;
  auto tap = std::make_shared<TapGestureRecognizer>([weak](GestureRecognizer& r) {
    if (r.state() != GestureRecognizer::Recognized) return;
    if (auto self = weak.lock()) self->handleTapGes(r);
  });
  tap->setDelegate(view.get());
  view->addGestureRecognizer(tap);
  return view;
}

// The offset and height add up to the screen: 20 + 460 = 480, or 20 + 548 = 568 on the tall one.
JWTipsView::JWTipsView(Key, unsigned tipsID)
    : View(Rect{0, jwIsSystemVersion7() ? 20.0 : 0.0, kWidth, Screen::isTall() ? kTallHeight : kShortHeight}),
      tipsID_(tipsID),
      tipsKey_(keyFor(tipsID)) {
  jwartwork::registerAlertArtwork();
  setBackgroundColor(Color::clear());
  setOpaque(false);
  imageView_ = std::make_shared<ImageView>(bounds());
  const std::string picture = pictureNameForID(tipsID);
  if (!picture.empty()) imageView_->setImage(Image::named(picture).stretchableImage(kPictureLeftCap, kPictureTopCap));
  addSubview(imageView_);
  touchArea_ = touchAreaForID(tipsID, bounds());
  if (lists().heldBack) setHidden(true);
}

JWTipsView::~JWTipsView() {
  // The delegate was set from a bare pointer; a recogniser that someone else still holds must not
  // keep it after the view is gone.
  for (const auto& r : gestureRecognizers()) r->setDelegate(nullptr);
}

std::string JWTipsView::pictureNameForID(unsigned tipsID) {
  const TipEntry* e = entryFor(tipsID);
  if (!e) return {};
  return Screen::isTall() ? e->tallPicture : e->picture;
}

// An ID without a row gets the whole tip, like a `whole` row. Otherwise only y depends on the
// screen: ID 4 is {280, 380, 40, 30}, or {280, 468, 40, 30} on the tall one.
Rect JWTipsView::touchAreaForID(unsigned tipsID, const Rect& tipBounds) {
  const TipEntry* e = entryFor(tipsID);
  if (!e || e->whole) return tipBounds;
  Rect area = e->area;
  if (Screen::isTall()) area.origin.y = e->tallY;
  return area;
}

// ---- the class's lists

void JWTipsView::determineWhetherShowTipsForThisOmbrinVersion(const std::string& version,
                                                              const std::map<std::string, bool>& table) {
  auto& defaults = platform::UserDefaults::standardUserDefaults();
  const auto entry = table.find(version);
  if (entry == table.end() || !entry->second || defaults.boolForKey(version)) return;
  resetKeyToShowTipsAgain();
  // The version string itself is the defaults key. It is written after the reset, so the next
  // launch of this version returns early above.
  defaults.setBool(true, version);
  defaults.synchronize();
}

std::map<std::string, bool> JWTipsView::versionTable(const std::optional<std::filesystem::path>& file) {
  std::map<std::string, bool> table;
  if (!file) return table;
  std::ifstream in(*file, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto json = platform::jsonin::parseObject(text).value_or(nlohmann::json());
  if (!json.is_object()) {
    LOG_WARN("the tips version table is not an object");
    return table;
  }
  for (const auto& [version, flag] : json.items()) {
    // Only a JSON true or false counts; a version flagged with 1 or "true" is left out and so
    // resets nothing.
    if (flag.is_boolean()) table[version] = flag.get<bool>();
  }
  return table;
}

void JWTipsView::eligibleDisplayWithID(unsigned tipsID) {
  auto& eligible = lists().eligible;
  if (std::find(eligible.begin(), eligible.end(), tipsID) == eligible.end()) eligible.push_back(tipsID);
}

bool JWTipsView::shouldShowTipsWithTipsID(int tipsID) {
  const auto& l = lists();
  for (const auto& view : l.live) {
    // Widened to a signed type so that a negative argument matches no tip; compared as unsigned,
    // -1 would become 4294967295.
    if (static_cast<long long>(view->tipsID_) == tipsID) return false;
    // A tip that is held back and hidden still has a superview, so it blocks the others too.
    if (view->superview()) return false;
  }
  if (platform::UserDefaults::standardUserDefaults().boolForKey(keyFor(tipsID))) return false;
  // The sign is tested first, so the conversion to unsigned only sees values it can keep.
  return tipsID >= 0 && std::find(l.eligible.begin(), l.eligible.end(), unsigned(tipsID)) != l.eligible.end();
}

// The eligible IDs and the hold survive a reset, so a tip declared earlier in the run can show
// again without a new declaration.
void JWTipsView::resetKeyToShowTipsAgain() {
  lists().live.clear();
  auto& defaults = platform::UserDefaults::standardUserDefaults();
  for (unsigned id = 1; id <= kLastTipsID; ++id) {
    defaults.setBool(false, keyFor(id));
    defaults.synchronize();
  }
}

void JWTipsView::removeAllTips() {
  const auto live = lists().live;  // a copy: removal posts and may reset
  for (const auto& view : live) {
    // Tips off screen are skipped because removeFromSuperview marks a tip as shown even when it
    // has no superview.
    if (view->superview()) view->removeFromSuperview();
  }
}

// Holding back hides nothing already on screen; it only makes the constructor hide the tips made
// from then on.
void JWTipsView::holdBack(bool held) {
  auto& l = lists();
  l.heldBack = held;
  if (held) return;
  for (const auto& view : l.live) {
    if (view->superview()) view->setHidden(false);
  }
}

bool JWTipsView::isHeldBack() { return lists().heldBack; }

void JWTipsView::endRun() {
  // The tips go once the lists are empty again, so that nothing they do on
  // the way out meets half-cleared lists.
  const Lists ended = std::exchange(lists(), Lists{});
}

bool JWTipsView::existTipsWithTipsID(unsigned tipsID) {
  const auto& live = lists().live;
  return std::any_of(live.begin(), live.end(), [&](const auto& v) { return v->tipsID_ == tipsID && v->superview(); });
}

// ---- one tip

void JWTipsView::handleTapGes(GestureRecognizer&) { removeSelf(); }

void JWTipsView::removeSelf() {
  // Needs a tip owned by a shared_ptr, as initWithTipsID makes it. The reference keeps the tip
  // alive through the loop and the delayed call.
  auto self = std::static_pointer_cast<JWTipsView>(shared_from_this());
  const auto live = lists().live;
  for (const auto& view : live) {
    if (view->tipsID_ == tipsID_) view->removeFromSuperview();
  }
  // Again a second later, also when a reset has dropped it from the list.
  platform::mainQueue()->after(platform::Seconds(kEndDelay), [self] { self->removeFromSuperview(); });
}

void JWTipsView::removeFromSuperview() {
  // Tells didMoveToSuperview to leave this removal alone, or the tip would be marked and announced
  // twice for it.
  removingItself_ = true;
  View::removeFromSuperview();
  removingItself_ = false;
  markShownAndAnnounce();
}

void JWTipsView::didMoveToSuperview() {
  View::didMoveToSuperview();
  if (removingItself_ || superview()) return;
  // Empty when no shared_ptr owns the tip, for instance during its destruction; nothing is marked
  // then.
  auto self = std::static_pointer_cast<JWTipsView>(weak_from_this().lock());
  if (!self) return;
  // A move to another view passes through no superview at all: only a tip
  // still without one once the change is done has left the screen.
  platform::mainQueue()->async([self] {
    if (!self->superview()) self->markShownAndAnnounce();
  });
}

// The flag is stored before the owner check, so it is kept even when no announcement can follow. A
// tap removes the tip at 0 s and again at 1 s, so its end is posted at about 1 s and 2 s.
void JWTipsView::markShownAndAnnounce() {
  auto self = std::static_pointer_cast<JWTipsView>(weak_from_this().lock());
  auto& defaults = platform::UserDefaults::standardUserDefaults();
  defaults.setBool(true, tipsKey_);
  defaults.synchronize();
  if (!self) return;
  platform::mainQueue()->after(platform::Seconds(kEndDelay), [self] { self->postNotifyToViewTheNextTips(); });
}

void JWTipsView::postNotifyToViewTheNextTips() {
  platform::Dictionary userInfo;
  userInfo.set(kTipsID, platform::Value(tipsID_));
  platform::NotificationCenter::defaultCenter().post(kNotifyTipsEndWithID, nullptr, std::move(userInfo));
}
