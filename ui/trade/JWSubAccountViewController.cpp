/*
 * Gives a storyboard-made screen its starting account; with no current user the account stays
 * null.
 */
#include "ui/trade/JWSubAccountViewController.h"

#include "engine/core/JQAppData.h"
#include "engine/core/JQSubAccount.h"
#include "engine/core/JQUserData.h"

JWSubAccountViewController::JWSubAccountViewController(FromStoryboard) {
  if (auto user = JQAppData::shareInstance()->user()) subAccount_ = user->hkAccount();
}
