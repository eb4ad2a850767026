/*
 * Holds one connection's keys in an array indexed by slot, with one mutex around every access.
 * Keys are handed out by value, so a caller's copy is unaffected by a later rotation. Login and
 * web keys are simply overwritten, while session keys go through rotate.
 */
#include "devbroker/SessionKeys.h"

namespace devbroker {

namespace {
size_t index(clt_key_slot s) { return static_cast<size_t>(s); }
}  // namespace

clt_key SessionKeys::slot(clt_key_slot s) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return slots_[index(s)];
}

clt_key SessionKeys::keyForCommand(uint16_t command) const { return slot(key_slot_for_command(command)); }

clt_key SessionKeys::previousKeyForCommand(uint16_t command) const {
  return slot(previous_key_slot_for_command(command));
}

void SessionKeys::setLoginKey(const clt_key& key) {
  std::lock_guard<std::mutex> lock(mutex_);
  slots_[index(clt_key_slot::login)] = key;
}

void SessionKeys::setWebKey(const clt_key& key) {
  std::lock_guard<std::mutex> lock(mutex_);
  slots_[index(clt_key_slot::web)] = key;
}

// The old key must be saved before it is overwritten. One generation is kept: after keys A, B and
// C, current is C, previous is B and A is gone.
void SessionKeys::rotate(clt_key_slot current, clt_key_slot previous, const clt_key& key) {
  std::lock_guard<std::mutex> lock(mutex_);
  slots_[index(previous)] = slots_[index(current)];
  slots_[index(current)] = key;
}

void SessionKeys::setTradeSessionKey(const clt_key& key) {
  rotate(clt_key_slot::trade_session, clt_key_slot::previous_trade_session, key);
}
void SessionKeys::setSimulationSessionKey(const clt_key& key) {
  rotate(clt_key_slot::simulation_session, clt_key_slot::previous_simulation_session, key);
}
void SessionKeys::setQuoteSessionKey(const clt_key& key) {
  rotate(clt_key_slot::quote_session, clt_key_slot::previous_quote_session, key);
}

}  // namespace devbroker
