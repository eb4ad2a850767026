#pragma once

// What the host of an order book hears: a touched level. Selection 1 is the
// title cell, 2 the price cell, 3 anywhere else (volume or order count). The
// level touched is the item's sprite(). Held weakly by the book and its rows.

class JWSpriteItem;

class JWSpriteDelegate {
 public:
  virtual ~JWSpriteDelegate() = default;
  // Optional: the default ignores the touch.
  virtual void spriteViewSelectIten(JWSpriteItem& /*item*/, int /*selection*/) {}
};
