/*
 * Opens first and restricts afterwards, as the file may not exist before; the result is SQLite's
 * own code.
 */
#include "engine/core/PrivateDatabase.h"

#include "platform/Log.h"
#include "platform/PrivateFiles.h"

int openPrivateDatabase(const std::filesystem::path& file, int flags, sqlite3** db) {
  const int rc = sqlite3_open_v2(file.c_str(), db, flags, nullptr);
  if (rc == SQLITE_OK && !platform::makeFilePrivate(file)) LOG_WARN("cannot make {} private", file.string());
  return rc;
}
