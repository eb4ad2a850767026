#pragma once

// One row of a broker queue: the entry's text (the level marker "+1"/"-2", or
// the broker number "0012") and the short name of its firm, on a clear
// background. Main thread only.

#include <memory>
#include <string>

#include "ui/uikit/TableViewCell.h"

class JQIssuerBroker;

class JWIssuerCell : public uikit::TableViewCell {
 public:
  explicit JWIssuerCell(std::string reuseIdentifier = {});

  const std::shared_ptr<JQIssuerBroker>& issuerID() const { return issuerID_; }
  // Redraws when the entry differs from the one held.
  void setIssuerID(std::shared_ptr<JQIssuerBroker> entry);
  // What the row draws: the entry's own text and its firm's short name.
  std::string entryText() const;
  std::string issuerName() const;

  void drawRect(uikit::GraphicsContext& context, const uikit::Rect& rect) override;

 private:
  std::shared_ptr<JQIssuerBroker> issuerID_;
};
