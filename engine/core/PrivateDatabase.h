#pragma once

// Opens an SQLite database that only the user may read: the file is set to
// 0600 once open (SQLite gives the journal and write-ahead files it makes
// later the database's mode), also when an earlier run left it readable.

#include <sqlite3.h>

#include <filesystem>

// sqlite3_open_v2 with `flags`; on success the file is the user's alone.
int openPrivateDatabase(const std::filesystem::path& file, int flags, sqlite3** db);
