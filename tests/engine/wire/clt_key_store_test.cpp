/*
 * Pins down the key slots that the wire code shares across one process: the command number picks a
 * current and a previous slot, a setter moves the old key one step back, the login slot holds the
 * MD5 of the password, and clearing empties every slot. The slots are global state, so what one
 * test sets stays visible to the next one in the same run.
 */
#include "engine/wire/clt_key_store.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/engine/wire/WireTestHex.h"

using wiretest::toHex;

namespace {

clt_key filled(uint8_t v) {
  clt_key k;
  k.fill(v);
  return k;
}

}  // namespace

// The table probes both sides of the borders: 4000 is data and 4001 trade, 4999 trade and 5000
// quote, 10000 quote and 10001 simulation. Exceptions inside a range matter as much: 4003 and 4004
// belong to the simulation session although 4001 and 4023 on either side are trade.
TEST(CltKeyStoreTest, CommandChoosesSlot) {
  struct Case {
    uint16_t command;
    clt_key_slot current;
    clt_key_slot previous;
  };
  const Case cases[] = {
      {6001, clt_key_slot::trade_session, clt_key_slot::previous_trade_session},
      {3001, clt_key_slot::trade_session, clt_key_slot::previous_trade_session},
      {4001, clt_key_slot::trade_session, clt_key_slot::previous_trade_session},
      {2211, clt_key_slot::trade_session, clt_key_slot::previous_trade_session},
      {1001, clt_key_slot::trade_session, clt_key_slot::previous_trade_session},
      {4023, clt_key_slot::trade_session, clt_key_slot::previous_trade_session},
      {4999, clt_key_slot::trade_session, clt_key_slot::previous_trade_session},
      {6004, clt_key_slot::quote_session, clt_key_slot::previous_quote_session},
      {6003, clt_key_slot::quote_session, clt_key_slot::previous_quote_session},
      {5005, clt_key_slot::quote_session, clt_key_slot::previous_quote_session},
      {5000, clt_key_slot::quote_session, clt_key_slot::previous_quote_session},
      {10000, clt_key_slot::quote_session, clt_key_slot::previous_quote_session},
      {4004, clt_key_slot::simulation_session, clt_key_slot::previous_simulation_session},
      {4003, clt_key_slot::simulation_session, clt_key_slot::previous_simulation_session},
      {12211, clt_key_slot::simulation_session, clt_key_slot::previous_simulation_session},
      {10001, clt_key_slot::simulation_session, clt_key_slot::previous_simulation_session},
      {16001, clt_key_slot::simulation_session, clt_key_slot::previous_simulation_session},
      {3002, clt_key_slot::data_session, clt_key_slot::previous_data_session},
      {4000, clt_key_slot::data_session, clt_key_slot::previous_data_session},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(key_slot_for_command(c.command), c.current) << c.command;
    EXPECT_EQ(previous_key_slot_for_command(c.command), c.previous) << c.command;
  }
}

// Depth is exactly one: after k1, k2, k3 the current slot holds k3 and the previous one k2, while
// k1 is gone.
TEST(CltKeyStoreTest, SettersKeepOneEarlierValue) {
  const clt_key k1 = filled(0x11), k2 = filled(0x22), k3 = filled(0x33);
  set_trade_session_key(k1.data());
  set_trade_session_key(k2.data());
  EXPECT_EQ(read_key_slot(clt_key_slot::trade_session), k2);
  EXPECT_EQ(read_key_slot(clt_key_slot::previous_trade_session), k1);
  set_trade_session_key(k3.data());
  EXPECT_EQ(read_key_slot(clt_key_slot::trade_session), k3);
  EXPECT_EQ(read_key_slot(clt_key_slot::previous_trade_session), k2);

  const clt_key q = filled(0x44), s = filled(0x55);
  set_quote_session_key(q.data());
  set_simulation_session_key(s.data());
  EXPECT_EQ(read_key_slot(clt_key_slot::quote_session), q);
  EXPECT_EQ(read_key_slot(clt_key_slot::simulation_session), s);
  // Other sessions are untouched by one session's update.
  EXPECT_EQ(read_key_slot(clt_key_slot::trade_session), k3);
  // No setter in these tests touches the data session, so both of its slots must still equal a
  // value-initialised key.
  EXPECT_EQ(read_key_slot(clt_key_slot::data_session), clt_key{});
  EXPECT_EQ(read_key_slot(clt_key_slot::previous_data_session), clt_key{});

  const clt_key w1 = filled(0x66), w2 = filled(0x77);
  set_web_key(w1.data());
  set_web_key(w2.data());
  EXPECT_EQ(web_key(), w2);
}

// MD5("abc") from RFC 1321.
TEST(CltKeyStoreTest, LoginKeyIsMd5OfPassword) {
  const std::string password = "abc";
  set_login_key_from_password(password.data(), static_cast<uint8_t>(password.size()));
  const clt_key k = read_key_slot(clt_key_slot::login);
  EXPECT_EQ(toHex(k.data(), k.size()), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_TRUE(login_key_matches_password("abc", 3));
  // A wrong last character and a shorter prefix are both refused, so a near match never counts.
  EXPECT_FALSE(login_key_matches_password("abd", 3));
  EXPECT_FALSE(login_key_matches_password("ab", 2));
}

// Logout leaves no key of the session behind, previous values and the login
// key included.
TEST(CltKeyStoreTest, ClearAllKeysEmptiesEverySlot) {
  const clt_key a = filled(0x11), b = filled(0x22);
  set_login_key_from_password("secret", 6);
  set_trade_session_key(a.data());
  // The second call pushes the first key into the previous slot, so clearing has a non-empty
  // previous value to remove.
  set_trade_session_key(b.data());
  set_simulation_session_key(a.data());
  set_quote_session_key(b.data());
  set_web_key(a.data());

  clear_all_keys();

  // The loop relies on web being the last enumerator and on numbering without gaps from 0; a slot
  // added after web would go unchecked.
  for (int slot = 0; slot <= static_cast<int>(clt_key_slot::web); ++slot)
    EXPECT_EQ(read_key_slot(static_cast<clt_key_slot>(slot)), clt_key{}) << "slot " << slot;
  EXPECT_FALSE(login_key_matches_password("secret", 6));
}
