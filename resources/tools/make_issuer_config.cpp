// Build-time generator of the seed issuer file "configFile_1.dat" (the
// keyed archive of issuers the client stores after a download) and its stamp
// "configFile_1.stamp" (32 hex digits), from the issuers of the securities
// universe. The stamp is the one the development broker gives the same
// document, so a client holding the seed is told its file is current.
//
//   make_issuer_config <universe.json> <out configFile_1.dat> <out configFile_1.stamp>

#include "devbroker/IssuerConfigDocument.h"
#include "platform/KeyedArchive.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <vector>

namespace {

// An issuer as the client's issuer model archives itself.
class ArchivedIssuer : public platform::KeyedCoding {
 public:
  explicit ArchivedIssuer(devbroker::IssuerEntry e) : e_(std::move(e)) {}
  std::string archiveClassName() const override { return "JQIssuer"; }
  void encodeWithCoder(platform::KeyedArchiver& coder) const override {
    coder.encodeInt32(e_.ID, "ID");
    coder.encodeString(e_.enFullName, "enFullName");
    coder.encodeString(e_.scFullName, "scFullName");
    coder.encodeString(e_.tcFullName, "tcFullName");
    coder.encodeString(e_.enShortName, "enShortName");
    coder.encodeString(e_.scShortName, "scShortName");
    coder.encodeString(e_.tcShortName, "tcShortName");
    coder.encodeValue(nlohmann::json(e_.brokers), "brokers");
  }

 private:
  devbroker::IssuerEntry e_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: make_issuer_config <universe.json> <out.dat> <out.stamp>\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const auto universe = nlohmann::json::parse(in, nullptr, false);
  if (universe.is_discarded() || !universe.is_object() || !universe.contains("issuers")) {
    std::cerr << "make_issuer_config: " << argv[1] << " has no issuers\n";
    return 1;
  }
  const auto entries = devbroker::issuerEntriesFromJson(universe["issuers"]);
  const std::string stamp = devbroker::issuerConfigStamp(devbroker::issuerConfigXml(entries));
  if (stamp.size() != 32) {
    std::cerr << "make_issuer_config: cannot digest the document\n";
    return 1;
  }
  std::vector<std::shared_ptr<ArchivedIssuer>> issuers;
  for (const auto& e : entries) issuers.push_back(std::make_shared<ArchivedIssuer>(e));
  if (!platform::KeyedArchive::archiveRootObjects(issuers, argv[2], *platform::Disk::system())) {
    std::cerr << "make_issuer_config: cannot write " << argv[2] << "\n";
    return 1;
  }
  std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
  out << stamp << "\n";
  if (!out) {
    std::cerr << "make_issuer_config: cannot write " << argv[3] << "\n";
    return 1;
  }
  return 0;
}
