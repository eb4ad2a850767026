/*
 * Holds an issuer's names in three languages with its broker numbers, archives them under string
 * keys, and picks a display name on first request. The name getters return a cached name if there
 * is one; otherwise they take the language from the model source, choose a name and cache it.
 * mutex_ guards the cached names and the source pointer. Copying and coding read or write the
 * other fields without it, so those must not change while an issuer is shared.
 */
#include "engine/core/JQIssuer.h"

#include <nlohmann/json.hpp>

#include "engine/core/JQDeviceFacts.h"
#include "engine/core/JQModelSource.h"
#include "platform/KeyedArchive.h"

#include <algorithm>

namespace {

// Runs during static initialization, so the unarchiver can build a JQIssuer from its class name
// without a caller registering it first.
const bool kIssuerClassRegistered = [] {
  platform::KeyedUnarchiver::registerClass("JQIssuer", [](platform::KeyedUnarchiver& coder) {
    auto issuer = std::make_shared<JQIssuer>();
    issuer->initWithCoder(coder);
    return std::shared_ptr<platform::KeyedCoding>(issuer);
  });
  return true;
}();

}  // namespace

JQIssuer::JQIssuer() { (void)kIssuerClassRegistered; }

// The cached display names are left out, so the copy chooses its own on first use and a name given
// through setFullName or setShortName does not carry over. The source is fetched through
// modelSource() to read it under the lock.
std::shared_ptr<JQIssuer> JQIssuer::copy() const {
  auto c = std::make_shared<JQIssuer>();
  c->ID_ = ID_;
  c->enFullName_ = enFullName_;
  c->scFullName_ = scFullName_;
  c->tcFullName_ = tcFullName_;
  c->enShortName_ = enShortName_;
  c->scShortName_ = scShortName_;
  c->tcShortName_ = tcShortName_;
  c->brokers_ = brokers_;
  c->modelSource_ = modelSource();
  return c;
}

void JQIssuer::encodeWithCoder(platform::KeyedArchiver& coder) const {
  coder.encodeInt32(ID_, "ID");
  coder.encodeString(enFullName_, "enFullName");
  coder.encodeString(scFullName_, "scFullName");
  coder.encodeString(tcFullName_, "tcFullName");
  coder.encodeString(enShortName_, "enShortName");
  coder.encodeString(scShortName_, "scShortName");
  coder.encodeString(tcShortName_, "tcShortName");
  coder.encodeValue(nlohmann::json(brokers_), "brokers");
}

// A missing string key leaves an empty name, which chooseName later replaces with the English one.
void JQIssuer::initWithCoder(const platform::KeyedUnarchiver& coder) {
  ID_ = coder.decodeInt32ForKey("ID");
  enFullName_ = coder.decodeStringForKey("enFullName").value_or("");
  scFullName_ = coder.decodeStringForKey("scFullName").value_or("");
  tcFullName_ = coder.decodeStringForKey("tcFullName").value_or("");
  enShortName_ = coder.decodeStringForKey("enShortName").value_or("");
  scShortName_ = coder.decodeStringForKey("scShortName").value_or("");
  tcShortName_ = coder.decodeStringForKey("tcShortName").value_or("");
  // Cleared first so that decoding into a used object replaces the list instead of extending it.
  brokers_.clear();
  if (auto list = coder.decodeValueForKey("brokers"); list && list->is_array()) {
    for (const auto& b : *list) {
      // Entries that are not integers are skipped, and the rest of the list is kept.
      if (b.is_number_integer()) brokers_.push_back(b.get<int>());
    }
  }
}

std::string JQIssuer::chooseName(JQAppLanguage language, const std::string& en, const std::string& sc,
                                 const std::string& tc) {
  // Language 1 takes Traditional, 0 Simplified and other values English. With language 1, an empty
  // tc and en "Alpha", the result is "Alpha"; it is empty only when English is empty too.
  const std::string& chosen = language == 1 ? tc : language == 0 ? sc : en;
  return chosen.empty() ? en : chosen;
}

std::shared_ptr<JQModelSource> JQIssuer::modelSource() const {
  std::lock_guard lock(mutex_);
  // The caller gets a strong reference that keeps the source alive during use, or null once the
  // source is gone.
  return modelSource_.lock();
}

void JQIssuer::setModelSource(std::weak_ptr<JQModelSource> source) {
  std::lock_guard lock(mutex_);
  modelSource_ = std::move(source);
}

JQAppLanguage JQIssuer::sourceLanguage() const {
  const auto source = modelSource();
  return source ? source->appLanguage() : JQAppLanguageSimplifiedChinese;
}

std::string JQIssuer::fullName() const {
  {
    // The lock ends with this block because sourceLanguage() takes mutex_ again through
    // modelSource(); holding it across that call would lock it twice on one thread.
    std::lock_guard lock(mutex_);
    if (fullName_) return *fullName_;
  }
  return fullName(sourceLanguage());
}

std::string JQIssuer::fullName(JQAppLanguage language) const {
  std::lock_guard lock(mutex_);
  // Tested again because another thread may have filled the cache since the caller looked. The
  // first choice sticks: after a call with language 0, a call with language 1 still returns the
  // name chosen for 0.
  if (!fullName_) fullName_ = chooseName(language, enFullName_, scFullName_, tcFullName_);
  return *fullName_;
}

void JQIssuer::setFullName(std::string v) {
  std::lock_guard lock(mutex_);
  // Overrides the choice by language. An empty string counts as set, so it is returned as it is.
  fullName_ = std::move(v);
}

std::string JQIssuer::shortName() const {
  {
    std::lock_guard lock(mutex_);
    if (shortName_) return *shortName_;
  }
  return shortName(sourceLanguage());
}

std::string JQIssuer::shortName(JQAppLanguage language) const {
  std::lock_guard lock(mutex_);
  // Cached apart from the full name, so the two can hold names chosen for different languages.
  if (!shortName_) shortName_ = chooseName(language, enShortName_, scShortName_, tcShortName_);
  return *shortName_;
}

void JQIssuer::setShortName(std::string v) {
  std::lock_guard lock(mutex_);
  shortName_ = std::move(v);
}

std::vector<int> JQIssuer::matchedIssuersWithPattern(const std::string& pattern,
                                                     const std::map<int, std::shared_ptr<JQIssuer>>& idIssuers) {
  std::vector<int> matched;
  for (const auto& [broker, issuer] : idIssuers) {
    // Matches the digits anywhere in the number: "12" finds 12, 112 and 1203. An empty pattern
    // matches every broker.
    if (std::to_string(broker).find(pattern) != std::string::npos) matched.push_back(broker);
  }
  std::sort(matched.begin(), matched.end());
  return matched;
}
