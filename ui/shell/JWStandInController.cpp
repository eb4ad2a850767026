/*
 * Builds a plain placeholder screen: the constructor sets the localised title and keeps the note,
 * which viewDidLoad then shows as a centred label.
 */
#include "ui/shell/JWStandInController.h"

#include "ui/shell/JWShellMetrics.h"
#include "ui/uikit/Font.h"
#include "ui/uikit/Localization.h"

using namespace uikit;

JWStandInController::JWStandInController(std::string title, std::string note) : note_(std::move(note)) {
  setTitle(localized(title));
}

// noteLabel() is null until this has run, so a subclass that moves the label must call this first.
void JWStandInController::viewDidLoad() {
  JWBaseViewController::viewDidLoad();
  view()->setBackgroundColor(shellmetrics::kScreenBackground);
  noteLabel_ = std::make_shared<Label>(Rect{20, 120, view()->bounds().width() - 40, 60});
  noteLabel_->setText(localized(note_));
  // Zero lines means no limit, so a long note wraps.
  noteLabel_->setNumberOfLines(0);
  noteLabel_->setTextAlignment(TextAlignment::Center);
  noteLabel_->setFont(Font::systemFont(15));
  noteLabel_->setTextColor(shellmetrics::kGrey);
  noteLabel_->setBackgroundColor(Color::clear());
  noteLabel_->setAutoresizingMask(AutoresizingFlexibleWidth);
  view()->addSubview(noteLabel_);
}
