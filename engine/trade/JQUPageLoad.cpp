/*
 * Bounds a paged load by refusing repeated cursors and pages past the caps.
 */
#include "engine/trade/JQUPageLoad.h"

bool JQUPageLoad::admitPage(uint32_t cursor) {
  if (cursors_.size() >= kMaxPages) return false;
  return cursors_.insert(cursor).second;
}

bool JQUPageLoad::appendRecords(std::vector<std::shared_ptr<JQBaseModel>> page) {
  // Cannot wrap below zero, because records_ never exceeds the cap.
  if (page.size() > kMaxRecords - records_.size()) return false;
  records_.insert(records_.end(), std::make_move_iterator(page.begin()), std::make_move_iterator(page.end()));
  return true;
}
