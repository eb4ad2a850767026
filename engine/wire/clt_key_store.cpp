/*
 * Keeps the process's keys in one array under one mutex and picks the session slot for a command
 * number. Setters either overwrite a slot or, for session keys, first move the current value to
 * its previous slot; readers get a copy, so a key replaced later does not change under them.
 */
#include "engine/wire/clt_key_store.h"

#include <openssl/crypto.h>

#include <cstring>
#include <mutex>

#include "engine/wire/clt_crypt.h"
#include "platform/Log.h"

namespace {

// Must equal the number of clt_key_slot enumerators, because index() is used without a bounds
// check.
constexpr size_t kSlotCount = 10;

std::mutex& storeMutex() {
  static std::mutex m;
  return m;
}

// Static storage, zero at process start.
std::array<clt_key, kSlotCount> gSlots{};

size_t index(clt_key_slot slot) { return static_cast<size_t>(slot); }

void storeSlot(clt_key_slot slot, const uint8_t* key16) {
  std::lock_guard lock(storeMutex());
  std::memcpy(gSlots[index(slot)].data(), key16, 16);
}

void rotateSessionKey(clt_key_slot current, clt_key_slot previous, const uint8_t* key16) {
  clt_key incoming;
  std::memcpy(incoming.data(), key16, 16);
  std::lock_guard lock(storeMutex());
  // The old value must be saved before it is overwritten. Setting A, B, then C leaves C current
  // and B previous; A is gone.
  gSlots[index(previous)] = gSlots[index(current)];
  gSlots[index(current)] = incoming;
}

}  // namespace

clt_key_slot key_slot_for_command(uint16_t c) {
  // Tested first because 6001 would otherwise fall in the quote range. Numbers that no test
  // catches use the trade key, so 4002 and 4005 do, while 3500 gets the data key.
  if (c == 3001 || c == 6001) return clt_key_slot::trade_session;
  if (c > 10000) return clt_key_slot::simulation_session;
  if (c == 4003 || c == 4004) return clt_key_slot::simulation_session;
  if (c >= 5000) return clt_key_slot::quote_session;  // 5000..10000
  if (c >= 3002 && c <= 4000) return clt_key_slot::data_session;
  return clt_key_slot::trade_session;
}

clt_key_slot previous_key_slot_for_command(uint16_t c) {
  switch (key_slot_for_command(c)) {
    case clt_key_slot::simulation_session:
      return clt_key_slot::previous_simulation_session;
    case clt_key_slot::quote_session:
      return clt_key_slot::previous_quote_session;
    case clt_key_slot::data_session:
      return clt_key_slot::previous_data_session;
    default:
      return clt_key_slot::previous_trade_session;
  }
}

clt_key read_key_slot(clt_key_slot slot) {
  std::lock_guard lock(storeMutex());
  return gSlots[index(slot)];
}

void set_login_key_from_password(const void* bytes, uint8_t count) {
  clt_key digest{};
  // On failure the earlier login key stays in force.
  if (!clt_md5(bytes, count, digest.data())) {
    LOG_ERROR("login key not derived: no MD5 available");
    return;
  }
  storeSlot(clt_key_slot::login, digest.data());
  OPENSSL_cleanse(digest.data(), digest.size());
}

bool login_key_matches_password(const void* bytes, uint8_t count) {
  clt_key digest{};
  if (!clt_md5(bytes, count, digest.data())) return false;
  // read_key_slot takes the lock itself; the mutex is not recursive, so it must not be held here.
  const clt_key current = read_key_slot(clt_key_slot::login);
  return CRYPTO_memcmp(digest.data(), current.data(), digest.size()) == 0;
}

void set_trade_session_key(const uint8_t* key16) {
  rotateSessionKey(clt_key_slot::trade_session, clt_key_slot::previous_trade_session, key16);
}

void set_simulation_session_key(const uint8_t* key16) {
  rotateSessionKey(clt_key_slot::simulation_session, clt_key_slot::previous_simulation_session,
                   key16);
}

void set_quote_session_key(const uint8_t* key16) {
  rotateSessionKey(clt_key_slot::quote_session, clt_key_slot::previous_quote_session, key16);
}

void set_web_key(const uint8_t* key16) { storeSlot(clt_key_slot::web, key16); }

clt_key web_key() { return read_key_slot(clt_key_slot::web); }

void clear_all_keys() {
  std::lock_guard lock(storeMutex());
  OPENSSL_cleanse(gSlots.data(), sizeof(gSlots));
}
