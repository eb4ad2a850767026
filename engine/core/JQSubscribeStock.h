#pragma once

// Every stock object the engine hands out is of this class: observing its key
// paths is what subscribes it to live quotes (the quote engine fills in the
// observation hooks).

#include "engine/core/JQStock.h"

class JQSubscribeStock : public JQStock {
 public:
  std::string archiveClassName() const override { return "JQSubscribeStock"; }

 protected:
  std::shared_ptr<JQStock> makeEmpty() const override { return std::make_shared<JQSubscribeStock>(); }
};
