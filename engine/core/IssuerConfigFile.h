#pragma once

// The issuer configuration file on the client: its XML vocabulary, the
// archived list of issuers under the engine folder, the shipped seed and the
// stamp of the version held.

#include "engine/core/JQServerTables.h"
#include "platform/Disk.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

class IssuerConfigFile {
 public:
  // "JQQConfigFileStamp_%i"
  static std::string stampKey(int fileID);
  // The engine folder with "/configFile_%i.dat" appended.
  static std::filesystem::path storedFilePath(int fileID);

  // The issuers of a document, in order; nothing when the bytes are not a
  // well-formed document with a root element.
  static std::optional<JQServerTables::Issuers> parseDocument(const uint8_t* data, size_t length);
  // Broker number -> issuer; a number listed twice goes to the later issuer.
  static JQServerTables::IdIssuers brokerMap(const JQServerTables::Issuers& issuers);

  // The archived issuers of a file ID; nothing when absent or unreadable.
  static std::optional<JQServerTables::Issuers> readStoredFile(int fileID);
  static bool writeStoredFile(int fileID, const JQServerTables::Issuers& issuers, const platform::Disk& disk);

  // Copies the seed "configFile_1.dat" (with the stamp shipped beside it in
  // "configFile_1.stamp") to the stored path when no stored file exists.
  static void installSeedIfNeeded();

  // NSString's intValue: leading blanks, a sign, digits; 0 when none.
  static int intValue(const char* text);
};
