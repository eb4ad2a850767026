#pragma once

// A trade of the day; the trade engine fills in its figures.

#include "engine/core/JQBaseModel.h"

class JQTrade : public JQBaseModel {
 protected:
  std::shared_ptr<JQBaseModel> makeEmpty() const override { return std::make_shared<JQTrade>(); }
};
