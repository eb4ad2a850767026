#pragma once

#include <array>
#include <cstdint>

// The process-wide store of ten 16-byte keys: the login key, four session
// keys each with its previous value, and the web key. All zero at start and
// after clear_all_keys(). Every read and write copies a whole slot under one lock, so
// a reader never sees half of a key that another queue is replacing.

using clt_key = std::array<uint8_t, 16>;

enum class clt_key_slot : uint8_t {
  login,
  trade_session,
  simulation_session,
  quote_session,
  data_session,
  previous_trade_session,
  previous_simulation_session,
  previous_quote_session,
  previous_data_session,
  web,
};

// The current session slot that encrypts a command (taken as it stands, also
// above 10000).
clt_key_slot key_slot_for_command(uint16_t command);
// The previous-value slot of the same session as `key_slot_for_command`.
clt_key_slot previous_key_slot_for_command(uint16_t command);

clt_key read_key_slot(clt_key_slot slot);

// The login key becomes the MD5 of `count` password bytes (UTF-8).
void set_login_key_from_password(const void* bytes, uint8_t count);
// Whether MD5 of the candidate equals the login key (constant-time compare).
bool login_key_matches_password(const void* bytes, uint8_t count);

// Each keeps the replaced value as the session's previous key.
void set_trade_session_key(const uint8_t* key16);
void set_simulation_session_key(const uint8_t* key16);
void set_quote_session_key(const uint8_t* key16);

// No previous value is kept for the web key.
void set_web_key(const uint8_t* key16);
clt_key web_key();

// Logout: every slot, the login key included, is cleansed back to zeros.
void clear_all_keys();
