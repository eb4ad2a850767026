#include "engine/core/JQAppStore.h"

#include "engine/core/JQStock.h"
#include "engine/core/SqliteStatement.h"
#include "engine/core/StockSearchIndex.h"

#include <sqlite3.h>

#include <algorithm>
#include <string_view>
#include <unordered_set>

// The stock search of the application store.

using sqlite_statement::columnIndex;
using sqlite_statement::Statement;

namespace {

constexpr int kSearchLimit = 30;

// Length in bytes of a white-space or line-end character at the start of `s`
// (ASCII and the Unicode spaces a Chinese input method produces), else 0.
size_t spaceLength(std::string_view s) {
  if (s.empty()) return 0;
  const auto c = static_cast<unsigned char>(s[0]);
  if (c == ' ' || (c >= 0x09 && c <= 0x0D)) return 1;
  auto starts = [&](std::string_view p) { return s.substr(0, p.size()) == p; };
  static const std::string_view kWide[] = {"\u00A0", "\u0085", "\u1680", "\u2000", "\u2001", "\u2002", "\u2003",
                                           "\u2004", "\u2005", "\u2006", "\u2007", "\u2008", "\u2009", "\u200A",
                                           "\u2028", "\u2029", "\u202F", "\u205F", "\u3000"};
  for (std::string_view w : kWide) {
    if (starts(w)) return w.size();
  }
  return 0;
}

size_t trailingSpaceLength(std::string_view s) {
  for (size_t len = 1; len <= 3 && len <= s.size(); ++len) {
    const std::string_view tail = s.substr(s.size() - len);
    if (spaceLength(tail) == len) return len;
  }
  return 0;
}

std::string trimmed(std::string_view s) {
  for (size_t n; (n = spaceLength(s)) != 0;) s.remove_prefix(n);
  for (size_t n; (n = trailingSpaceLength(s)) != 0;) s.remove_suffix(n);
  return std::string(s);
}

// Digits only and shorter than 6 characters: a fragment of a code.
bool isCodeFragment(const std::string& pattern) {
  if (pattern.size() >= 6) return false;
  for (char c : pattern) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// A pattern that LIKE reads as text: no wildcard of its own, whole UTF-8
// characters. The index finds such patterns; others search without it.
bool isPlainText(std::string_view p) {
  for (size_t i = 0; i < p.size();) {
    const auto c = static_cast<unsigned char>(p[i]);
    if (c == '%' || c == '_' || c == 0) return false;
    const size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (n == 0 || i + n > p.size()) return false;
    for (size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(p[i + k]) & 0xC0) != 0x80) return false;
    i += n;
  }
  return !p.empty();
}

size_t characterCount(std::string_view p) {
  size_t n = 0;
  for (char c : p) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

// LIKE's own folding: ASCII letters only, as lower() does.
std::string foldedForIndex(std::string_view p) {
  std::string out(p);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Up to this many candidate rows (and an eighth of the table) the search
// reads them all and sorts them; beyond, matches are common enough that
// walking the codes in order reaches the thirtieth soon.
constexpr int64_t kSortedCandidates = 1000;

}  // namespace

// --- search ---

void JQAppStore::stocksFromStatement(sqlite3_stmt* statement, Stocks* into, bool skipDuplicates) {
  std::unordered_set<uint64_t> seen;
  if (skipDuplicates) {
    for (const auto& s : *into) seen.insert(s->ID());
  }
  const int idColumn = columnIndex(statement, "ID");
  for (int guard = 0; guard <= kSearchLimit && sqlite3_step(statement) == SQLITE_ROW; ++guard) {
    const auto ID = static_cast<uint64_t>(sqlite3_column_int64(statement, idColumn));
    if (skipDuplicates && seen.count(ID) != 0) continue;
    auto stock = cachedStock(ID);
    if (!stock) stock = stockByResultSet(statement);
    into->push_back(std::move(stock));
  }
}

std::optional<JQAppStore::Stocks> JQAppStore::matchedStockWithPattern(const std::string& rawPattern,
                                                                      const std::optional<StockFilter>& filter) {
  const std::string pattern = trimmed(rawPattern);
  if (pattern.empty()) return std::nullopt;
  const bool codeFragment = isCodeFragment(pattern);

  // Only fixed fragments become SQL text; every value is bound in order.
  std::string base = "SELECT * FROM Stock WHERE ";
  if (appProductEnv()) base += " debug=0 AND ";
  std::vector<int64_t> filterValues;
  if (filter) {
    if (filter->stockTypeBelow) {
      base += "stockType < ? AND ";
      filterValues.push_back(*filter->stockTypeBelow);
    }
    if (filter->stockTypeNotEqual) {
      base += "stockType != ? AND ";
      filterValues.push_back(*filter->stockTypeNotEqual);
    }
    if (filter->marketType) {
      base += "marketType = ? AND ";
      filterValues.push_back(*filter->marketType);
    }
  }

  Stocks result;
  std::shared_lock lock(dbMutex_);
  if (db_ == nullptr) return result;
  auto bindFilters = [&](Statement& query, int& index) {
    for (int64_t v : filterValues) query.bind(index++, v);
  };
  auto run = [&](const std::string& condition, const std::string& boundPattern, bool skipDuplicates) {
    Statement query(db_, (base + condition).c_str());
    if (!query) return;
    int index = 1;
    bindFilters(query, index);
    query.bind(index++, boundPattern);
    query.bind(index, kSearchLimit);
    stocksFromStatement(query.get(), &result, skipDuplicates);
  };

  // The rows whose `column` contains the pattern, in code order, as
  // "<column> LIKE '%pattern%'" finds them. The index names the candidate
  // rows: a pattern of three characters or more by the trigrams it is made
  // of, a shorter one by the trigrams it begins. Few candidates are read and
  // sorted; many mean the walk in code order meets thirty matches early.
  const bool useIndex = searchIndexReady_.load() && isPlainText(pattern) && stock_search_index::pending(db_, 1) == 0;
  const std::string folded = foldedForIndex(pattern);
  const bool byTrigrams = characterCount(folded) >= 3;
  std::string candidates;
  auto bindCandidates = [&](Statement& query, int& index, const char* column) {
    if (byTrigrams) {
      std::string phrase;
      for (char c : folded) phrase += c == '"' ? std::string("\"\"") : std::string(1, c);
      query.bind(index++, std::string(column) + " : \"" + phrase + "\"");
    } else {
      std::string next = folded;
      next.back() = static_cast<char>(static_cast<unsigned char>(next.back()) + 1);
      query.bind(index++, folded);
      query.bind(index++, next);
      query.bind(index++, std::string(column));
    }
  };
  if (useIndex) {
    candidates = byTrigrams ? "SELECT rowid FROM StockSearch WHERE StockSearch MATCH ?"
                            : "SELECT doc FROM StockSearchTerms WHERE term >= ? AND term < ? AND col = ?";
  }
  auto runIndexed = [&](const char* column, const std::string& walkCondition, bool skipDuplicates) {
    if (!useIndex) return false;
    Statement count(db_, ("SELECT count(*) FROM (" + candidates + " LIMIT ?);").c_str());
    if (!count) return false;
    int index = 1;
    bindCandidates(count, index, column);
    const int64_t rows = stockRows_.load();
    const int64_t sorted =
        rows < 0 ? kSortedCandidates : std::clamp<int64_t>(rows / 8, kSearchLimit, kSortedCandidates);
    count.bind(index, sorted + 1);
    if (count.step() != SQLITE_ROW) return false;
    const int64_t found = sqlite3_column_int64(count.get(), 0);
    const std::string boundPattern = "%" + pattern + "%";
    if (found > sorted) {
      run(walkCondition, boundPattern, skipDuplicates);
      return true;
    }
    Statement query(db_,
                    (base + "ID IN (" + candidates + ") AND " + column + " LIKE ? ORDER BY +code LIMIT ?;").c_str());
    if (!query) return false;
    index = 1;
    bindFilters(query, index);
    bindCandidates(query, index, column);
    query.bind(index++, boundPattern);
    query.bind(index, kSearchLimit);
    stocksFromStatement(query.get(), &result, skipDuplicates);
    return true;
  };

  if (codeFragment) {
    if (!runIndexed("code", " code LIKE ? ORDER BY code LIMIT ?;", false))
      run(" code LIKE ? ORDER BY code LIMIT ?;", "%" + pattern + "%", false);
    return result;
  }
  run("code LIKE ? ORDER BY code LIMIT ?;", pattern + "%", false);
  if (result.size() < static_cast<size_t>(kSearchLimit)) {
    // The walk in code order stops at the thirtieth match; without the
    // index, "+code" keeps the planner off the code index, since a match
    // anywhere in a keyword is a full scan either way and one pass beats a
    // walk with a table lookup per row. The order is the same.
    if (!runIndexed("keyword", "keyword LIKE ? ORDER BY code LIMIT ?;", true))
      run("keyword LIKE ? ORDER BY +code LIMIT ?;", "%" + pattern + "%", true);
  }
  return result;
}
