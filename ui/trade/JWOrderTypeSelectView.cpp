#include "ui/trade/JWOrderTypeSelectView.h"

#include "ui/uikit/Font.h"
#include "ui/uikit/Label.h"

namespace {
struct OrderTypeEntry {
  const char* title;
  int type;
};
constexpr OrderTypeEntry kOrderTypeEntries[JWOrderTypeSelectView::kTypes] = {
    {"普通交易", 0}, {"条件交易", 5}, {"竞价交易", 1}, {"竞价限价交易", 3}};
}  // namespace

JWOrderTypeSelectView::JWOrderTypeSelectView() : View(uikit::Rect{0, -240, 320, 240}) {
  setBackgroundColor(uikit::Color::rgb(37, 40, 46));
  auto line = std::make_shared<uikit::View>(uikit::Rect{0, 239, 320, 1});
  line->setBackgroundColor(uikit::Color::rgb(12, 14, 16));
  addSubview(line);
  for (int i = 0; i < kTypes; ++i) {
    auto button = std::make_shared<uikit::Button>(uikit::Rect{0, 100 + 34.0 * i, 320, 34});
    button->setTitle(kOrderTypeEntries[i].title, uikit::ControlStateNormal);
    button->setTag(kOrderTypeEntries[i].type);
    button->titleLabel()->setFont(uikit::Font::boldSystemFont(19));
    button->addTarget([this](uikit::Control& sender) { handleButton(static_cast<uikit::Button&>(sender)); },
                      uikit::ControlEventTouchUpInside);
    addSubview(button);
    buttons_[static_cast<std::size_t>(i)] = std::move(button);
  }
  setOrderType(0);
}

void JWOrderTypeSelectView::setOrderType(int type) {
  for (const auto& button : buttons_) {
    button->setTitleColor(button->tag() == type ? uikit::Color::rgb(217, 217, 217) : uikit::Color::rgb(112, 120, 139),
                          uikit::ControlStateNormal);
  }
  orderType_ = type;
}

void JWOrderTypeSelectView::handleButton(uikit::Button& button) {
  setOrderType(static_cast<int>(button.tag()));
  if (delegate_) delegate_->typeSelectViewDidSelectedOrderType(*this);
}
