#pragma once

// A position; the trade engine fills in its figures.

#include "engine/core/JQBaseModel.h"

class JQPosition : public JQBaseModel {
 protected:
  std::shared_ptr<JQBaseModel> makeEmpty() const override { return std::make_shared<JQPosition>(); }
};

class JQHPosition : public JQPosition {
 protected:
  std::shared_ptr<JQBaseModel> makeEmpty() const override { return std::make_shared<JQHPosition>(); }
};
