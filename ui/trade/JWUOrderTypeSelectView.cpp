#include "ui/trade/JWUOrderTypeSelectView.h"

#include "ui/uikit/Font.h"
#include "ui/uikit/Label.h"

namespace {
struct UOrderTypeEntry {
  const char* title;
  int type;
};
constexpr UOrderTypeEntry kUOrderTypeEntries[JWUOrderTypeSelectView::kTypes] = {{"市价交易", 1}, {"普通交易", 2}};
}  // namespace

JWUOrderTypeSelectView::JWUOrderTypeSelectView() : View(uikit::Rect{0, -170, 320, 170}) {
  setBackgroundColor(uikit::Color::rgb(37, 40, 46));
  auto line = std::make_shared<uikit::View>(uikit::Rect{0, 169, 320, 1});
  line->setBackgroundColor(uikit::Color::rgb(12, 14, 16));
  addSubview(line);
  for (int i = 0; i < kTypes; ++i) {
    auto button = std::make_shared<uikit::Button>(uikit::Rect{0, 100 + 34.0 * i, 320, 34});
    button->setTitle(kUOrderTypeEntries[i].title, uikit::ControlStateNormal);
    button->setTag(kUOrderTypeEntries[i].type);
    button->titleLabel()->setFont(uikit::Font::boldSystemFont(19));
    button->addTarget([this](uikit::Control& sender) { handleButton(static_cast<uikit::Button&>(sender)); },
                      uikit::ControlEventTouchUpInside);
    addSubview(button);
    buttons_[static_cast<std::size_t>(i)] = std::move(button);
  }
  setOrderType(2);
}

void JWUOrderTypeSelectView::setOrderType(int type) {
  for (const auto& button : buttons_) {
    button->setTitleColor(button->tag() == type ? uikit::Color::rgb(217, 217, 217) : uikit::Color::rgb(112, 120, 139),
                          uikit::ControlStateNormal);
  }
  orderType_ = type;
}

void JWUOrderTypeSelectView::handleButton(uikit::Button& button) {
  setOrderType(static_cast<int>(button.tag()));
  if (delegate_) delegate_->typeSelectViewDidSelectedOrderType(*this);
}
