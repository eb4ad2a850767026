#pragma once

// A warrant issuer: a broker firm with its names in three languages and the
// broker numbers that belong to it.

#include "platform/KeyedCoding.h"
#include "platform/Object.h"

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

enum JQAppLanguage : int;
class JQModelSource;

class JQIssuer : public platform::Object, public platform::KeyedCoding {
 public:
  JQIssuer();
  JQIssuer(const JQIssuer&) = delete;
  JQIssuer& operator=(const JQIssuer&) = delete;

  // Same ID, names, brokers and model source; the kept display names are
  // not copied.
  std::shared_ptr<JQIssuer> copy() const;

  std::string archiveClassName() const override { return "JQIssuer"; }
  void encodeWithCoder(platform::KeyedArchiver& coder) const override;
  void initWithCoder(const platform::KeyedUnarchiver& coder);

  int ID() const { return ID_; }
  void setID(int v) { ID_ = v; }
  const std::string& enFullName() const { return enFullName_; }
  void setEnFullName(std::string v) { enFullName_ = std::move(v); }
  const std::string& scFullName() const { return scFullName_; }
  void setScFullName(std::string v) { scFullName_ = std::move(v); }
  const std::string& tcFullName() const { return tcFullName_; }
  void setTcFullName(std::string v) { tcFullName_ = std::move(v); }
  const std::string& enShortName() const { return enShortName_; }
  void setEnShortName(std::string v) { enShortName_ = std::move(v); }
  const std::string& scShortName() const { return scShortName_; }
  void setScShortName(std::string v) { scShortName_ = std::move(v); }
  const std::string& tcShortName() const { return tcShortName_; }
  void setTcShortName(std::string v) { tcShortName_ = std::move(v); }
  const std::vector<int>& brokers() const { return brokers_; }
  void setBrokers(std::vector<int> v) { brokers_ = std::move(v); }

  // What the issuer reads from the engine that holds it (the application
  // data hands itself to the issuers it is given); none: the defaults.
  std::shared_ptr<JQModelSource> modelSource() const;
  void setModelSource(std::weak_ptr<JQModelSource> source);

  // The name in the language of the issuer's model source (Simplified
  // Chinese without one), or in `language`, chosen on first use and kept.
  std::string fullName() const;
  std::string fullName(JQAppLanguage language) const;
  void setFullName(std::string v);
  std::string shortName() const;
  std::string shortName(JQAppLanguage language) const;
  void setShortName(std::string v);

  std::string description() const { return " " + fullName(); }

  // The broker numbers of `idIssuers` whose decimal text contains
  // `pattern`, ascending.
  static std::vector<int> matchedIssuersWithPattern(const std::string& pattern,
                                                    const std::map<int, std::shared_ptr<JQIssuer>>& idIssuers);

 private:
  JQAppLanguage sourceLanguage() const;
  static std::string chooseName(JQAppLanguage language, const std::string& en, const std::string& sc,
                                const std::string& tc);

  int ID_ = 0;
  std::string enFullName_;
  std::string scFullName_;
  std::string tcFullName_;
  std::string enShortName_;
  std::string scShortName_;
  std::string tcShortName_;
  std::vector<int> brokers_;

  // The display names are chosen lazily from any queue that reads them.
  mutable std::mutex mutex_;
  mutable std::optional<std::string> fullName_;
  mutable std::optional<std::string> shortName_;
  std::weak_ptr<JQModelSource> modelSource_;
};
