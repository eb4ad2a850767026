#include "platform/CborSalvage.h"

#include "platform/CborCodec.h"

namespace platform {

namespace {

// Past this size a damaged file is read up to its damage only: finding the
// entries after it tries every offset.
constexpr std::size_t kMaxSearchedBytes = 256u << 10;

// Heads read in all by one salvage: a hostile file (deep nesting at every
// offset) stops the search here instead of taking seconds.
constexpr std::size_t kMaxHeadsRead = 1u << 18;

constexpr std::uint8_t kBreak = 0xFF;

struct Budget {
  std::size_t heads = kMaxHeadsRead;
  bool spent() const { return heads == 0; }
};

struct Head {
  std::uint8_t major;
  bool indefinite;
  std::uint64_t argument;
  std::size_t next;  // first byte after the head
};

std::optional<Head> readHead(std::span<const std::uint8_t> bytes, std::size_t at) {
  if (at >= bytes.size()) return std::nullopt;
  const std::uint8_t initial = bytes[at];
  Head head{static_cast<std::uint8_t>(initial >> 5), false, 0, at + 1};
  const std::uint8_t info = initial & 0x1F;
  if (info < 24) {
    head.argument = info;
  } else if (info <= 27) {
    const std::size_t width = std::size_t{1} << (info - 24);
    if (bytes.size() - head.next < width) return std::nullopt;
    for (std::size_t i = 0; i < width; ++i) head.argument = (head.argument << 8) | bytes[head.next + i];
    head.next += width;
  } else if (info == 31 && head.major >= 2 && head.major <= 5) {
    head.indefinite = true;
  } else {
    return std::nullopt;  // reserved, or a break where an item should start
  }
  return head;
}

std::optional<std::size_t> itemEnd(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t depth,
                                   Budget& budget) {
  if (depth > kMaxCborDepth || budget.spent()) return std::nullopt;
  --budget.heads;
  const auto head = readHead(bytes, at);
  if (!head) return std::nullopt;
  const std::size_t left = bytes.size() - head->next;
  switch (head->major) {
    case 0:
    case 1:
    case 7: return head->next;
    case 2:
    case 3: {
      if (!head->indefinite) {
        if (head->argument > left) return std::nullopt;
        return head->next + static_cast<std::size_t>(head->argument);
      }
      std::size_t p = head->next;
      while (p < bytes.size() && bytes[p] != kBreak) {
        const auto chunk = readHead(bytes, p);
        if (!chunk || chunk->major != head->major || chunk->indefinite) return std::nullopt;
        const auto end = itemEnd(bytes, p, depth + 1, budget);
        if (!end) return std::nullopt;
        p = *end;
      }
      if (p >= bytes.size()) return std::nullopt;
      return p + 1;
    }
    case 4:
    case 5: {
      std::size_t p = head->next;
      if (head->indefinite) {
        while (p < bytes.size() && bytes[p] != kBreak) {
          for (int part = 0; part < (head->major == 5 ? 2 : 1); ++part) {
            const auto end = itemEnd(bytes, p, depth + 1, budget);
            if (!end) return std::nullopt;
            p = *end;
          }
        }
        if (p >= bytes.size()) return std::nullopt;
        return p + 1;
      }
      // Every item takes a byte at least: a count beyond the bytes left is damage.
      const std::uint64_t items = head->major == 5 ? head->argument * 2 : head->argument;
      if (head->argument > left || items > left) return std::nullopt;
      for (std::uint64_t i = 0; i < items; ++i) {
        const auto end = itemEnd(bytes, p, depth + 1, budget);
        if (!end) return std::nullopt;
        p = *end;
      }
      return p;
    }
    case 6: return itemEnd(bytes, head->next, depth + 1, budget);
    default: return std::nullopt;
  }
}

std::optional<nlohmann::json> decodeRange(std::span<const std::uint8_t> bytes, std::size_t begin, std::size_t end) {
  return decodeCbor(bytes.subspan(begin, end - begin));
}

bool isUtf8(const std::string& text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    const std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (n == 0 || i + n > text.size()) return false;
    for (std::size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    i += n;
  }
  return true;
}

// Text as our files write it: UTF-8 throughout. Damaged bytes that still
// read as an entry seldom are.
bool plausibleValue(const nlohmann::json& value, std::size_t depth = 0) {
  if (depth > kMaxCborDepth) return false;
  if (value.is_string()) return isUtf8(value.get_ref<const std::string&>());
  if (value.is_array()) {
    for (const auto& v : value)
      if (!plausibleValue(v, depth + 1)) return false;
  } else if (value.is_object()) {
    for (const auto& [k, v] : value.items())
      if (!isUtf8(k) || !plausibleValue(v, depth + 1)) return false;
  }
  return true;
}

// A key as our files write it: printable UTF-8 text.
bool plausibleKey(const std::string& key) {
  if (key.empty() || !isUtf8(key)) return false;
  for (unsigned char c : key)
    if (c < 0x20 || c == 0x7F) return false;
  return true;
}

struct Entry {
  std::string key;
  nlohmann::json value;
  std::size_t end;
};

std::optional<Entry> readEntry(std::span<const std::uint8_t> bytes, std::size_t at, Budget& budget) {
  const auto keyEnd = itemEnd(bytes, at, 1, budget);
  if (!keyEnd) return std::nullopt;
  const auto valueEnd = itemEnd(bytes, *keyEnd, 1, budget);
  if (!valueEnd) return std::nullopt;
  auto key = decodeRange(bytes, at, *keyEnd);
  if (!key || !key->is_string() || !plausibleKey(key->get_ref<const std::string&>())) return std::nullopt;
  auto value = decodeRange(bytes, *keyEnd, *valueEnd);
  if (!value || !plausibleValue(*value)) return std::nullopt;
  return Entry{key->get<std::string>(), std::move(*value), *valueEnd};
}

// Entries from `at` that end exactly at the end of the data (past a break
// for a map of unknown length); nothing when they do not.
std::optional<std::vector<Entry>> entriesToTheEnd(std::span<const std::uint8_t> bytes, std::size_t at, bool indefinite,
                                                  std::uint64_t most, Budget& budget) {
  std::vector<Entry> out;
  while (at < bytes.size()) {
    if (indefinite && bytes[at] == kBreak) {
      if (at + 1 != bytes.size()) return std::nullopt;
      break;
    }
    if (out.size() >= most) return std::nullopt;
    auto entry = readEntry(bytes, at, budget);
    if (!entry) return std::nullopt;
    at = entry->end;
    out.push_back(std::move(*entry));
  }
  if (out.empty() || (indefinite && bytes.back() != kBreak)) return std::nullopt;
  return out;
}

}  // namespace

std::optional<std::size_t> cborItemEnd(std::span<const std::uint8_t> bytes, std::size_t offset) {
  Budget budget;
  return itemEnd(bytes, offset, 0, budget);
}

SalvagedCborMap salvageCborMap(std::span<const std::uint8_t> bytes) {
  SalvagedCborMap out;
  if (auto whole = decodeCbor(bytes)) {
    // Readable: a map as it is; anything else is not ours and holds nothing.
    if (whole->is_object()) {
      out.entries = std::move(*whole);
      out.complete = true;
    }
    return out;
  }
  const auto head = readHead(bytes, 0);
  // Not even its head reads as a map: nothing of it is ours.
  if (!head || head->major != 5) return out;
  const bool indefinite = head->indefinite;
  const std::uint64_t count = indefinite ? UINT64_MAX : head->argument;
  std::size_t at = head->next;
  std::uint64_t read = 0;
  Budget budget;
  while (read < count && at < bytes.size() && !(indefinite && bytes[at] == kBreak)) {
    auto entry = readEntry(bytes, at, budget);
    if (!entry) break;
    out.entries[entry->key] = std::move(entry->value);
    at = entry->end;
    ++read;
  }
  // The damage starts at `at`: look for the entries that follow it.
  if (bytes.size() > kMaxSearchedBytes) return out;
  for (std::size_t from = at + 1; from < bytes.size() && !budget.spent(); ++from) {
    auto tail = entriesToTheEnd(bytes, from, indefinite, count - read, budget);
    if (!tail) continue;
    for (auto& entry : *tail)
      if (!out.entries.contains(entry.key)) out.entries[entry.key] = std::move(entry.value);
    break;
  }
  return out;
}

std::vector<nlohmann::json> salvageCborItems(std::span<const std::uint8_t> bytes,
                                             const std::function<bool(const nlohmann::json&)>& accept) {
  std::vector<nlohmann::json> out;
  const std::size_t searched = std::min(bytes.size(), kMaxSearchedBytes);
  Budget budget;
  for (std::size_t at = 0; at < searched && !budget.spent();) {
    const auto end = itemEnd(bytes, at, 0, budget);
    if (end) {
      auto item = decodeRange(bytes, at, *end);
      if (item && accept(*item)) {
        out.push_back(std::move(*item));
        at = *end;
        continue;
      }
    }
    ++at;
  }
  return out;
}

}  // namespace platform
