#pragma once

// What a model reads from the engine whose application data made or holds
// it: the client language, the spread tables and the store. The application
// data is one; it hands itself to the stocks its store makes or caches and
// to the issuers it holds, so a model asks its maker, never a shared
// instance. A model without one uses the defaults (Simplified Chinese, no
// spread tables, no store).

#include <nlohmann/json_fwd.hpp>

#include <memory>

enum JQAppLanguage : int;
class JQAppStore;

class JQModelSource {
 public:
  virtual JQAppLanguage appLanguage() const = 0;
  virtual std::shared_ptr<const nlohmann::json> spreads() const = 0;
  virtual JQAppStore& store() = 0;

 protected:
  ~JQModelSource() = default;
};
