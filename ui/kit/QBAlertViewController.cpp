/*
 * Makes the alert itself the controller's view and has it build its content once that view is
 * loaded.
 */
#include "ui/kit/QBAlertViewController.h"

#include "ui/kit/JWAlertView.h"

QBAlertViewController::QBAlertViewController(std::shared_ptr<JWAlertView> alertView)
    : alertView_(std::move(alertView)) {}

void QBAlertViewController::loadView() { setView(alertView_); }

void QBAlertViewController::viewDidLoad() {
  if (alertView_) alertView_->setup();
}
