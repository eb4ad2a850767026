/*
 * Builds the column of order type buttons and keeps the chosen type. An entry's type number
 * becomes its button's tag, so a press is turned back into a type without a lookup, stored, and
 * then told to the delegate.
 */
#include "ui/trade/JWTypeListView.h"

#include "ui/uikit/Font.h"
#include "ui/uikit/Label.h"
#include "ui/uikit/Palette.h"

JWTypeListView::JWTypeListView(double height, const std::vector<Entry>& entries, int chosen)
    : View(uikit::Rect{0, -height, 320, height}) {
  setBackgroundColor(uikit::palette::kDeepSlate);
  auto line = std::make_shared<uikit::View>(uikit::Rect{0, height - 1, 320, 1});
  line->setBackgroundColor(uikit::palette::kHairline);
  addSubview(line);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // Buttons follow each other every 34 points: with four entries the last spans y 202 to 236 in
    // a list of 240, just above the line at 239. A further entry needs a taller list.
    auto button = std::make_shared<uikit::Button>(uikit::Rect{0, 100 + 34.0 * static_cast<double>(i), 320, 34});
    button->setTitle(entries[i].title, uikit::ControlStateNormal);
    button->setTag(entries[i].type);
    button->titleLabel()->setFont(uikit::Font::boldSystemFont(19));
    button->addTarget([this](uikit::Control& sender) { handleButton(static_cast<uikit::Button&>(sender)); },
                      uikit::ControlEventTouchUpInside);
    addSubview(button);
    buttons_.push_back(std::move(button));
  }
  setOrderType(chosen);
}

void JWTypeListView::setOrderType(int type) {
  // A type that matches no tag leaves every title grey, yet is still stored.
  for (const auto& button : buttons_) {
    button->setTitleColor(button->tag() == type ? uikit::palette::kEmphasisGrey : uikit::palette::kSecondaryGrey,
                          uikit::ControlStateNormal);
  }
  orderType_ = type;
}

void JWTypeListView::handleButton(uikit::Button& button) {
  // Stored first, because the delegate reads the choice from orderType(). Pressing the type
  // already chosen tells the delegate again.
  setOrderType(static_cast<int>(button.tag()));
  tellDelegate();
}

JWOrderTypeSelectView::JWOrderTypeSelectView()
    : JWTypeListFor(240, {{"普通交易", 0}, {"条件交易", 5}, {"竞价交易", 1}, {"竞价限价交易", 3}}, 0) {}

JWUOrderTypeSelectView::JWUOrderTypeSelectView() : JWTypeListFor(170, {{"市价交易", 1}, {"普通交易", 2}}, 2) {}
