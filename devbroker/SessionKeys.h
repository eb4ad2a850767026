#pragma once

// The server side of the key store: one set of keys per client connection,
// so a broker running in the same process as a client never touches the
// client's process-wide slots. The slot for a command is chosen by the same
// table the client uses.

#include "engine/wire/clt_key_store.h"

#include <mutex>

namespace devbroker {

class SessionKeys {
 public:
  clt_key keyForCommand(uint16_t command) const;
  clt_key previousKeyForCommand(uint16_t command) const;
  clt_key slot(clt_key_slot slot) const;

  void setLoginKey(const clt_key& key);
  // Each keeps the replaced value as the previous key, as the client does.
  void setTradeSessionKey(const clt_key& key);
  void setSimulationSessionKey(const clt_key& key);
  void setQuoteSessionKey(const clt_key& key);
  void setWebKey(const clt_key& key);

 private:
  void rotate(clt_key_slot current, clt_key_slot previous, const clt_key& key);

  mutable std::mutex mutex_;
  clt_key slots_[10] = {};
};

}  // namespace devbroker
