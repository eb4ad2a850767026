/*
 * Passes touches and keys along nextResponder until a responder overrides the handler or the chain
 * ends, and keeps the one first responder in a process-wide pointer that becoming, resigning and
 * destruction update.
 */
#include "ui/uikit/Responder.h"

namespace uikit {

namespace {
// Main thread only.
Responder* gFirstResponder = nullptr;
}

Responder::~Responder() {
  if (gFirstResponder == this) gFirstResponder = nullptr;
}

void Responder::touchesBegan(const TouchList& touches) {
  if (auto* next = nextResponder()) next->touchesBegan(touches);
}
void Responder::touchesMoved(const TouchList& touches) {
  if (auto* next = nextResponder()) next->touchesMoved(touches);
}
void Responder::touchesEnded(const TouchList& touches) {
  if (auto* next = nextResponder()) next->touchesEnded(touches);
}
void Responder::touchesCancelled(const TouchList& touches) {
  if (auto* next = nextResponder()) next->touchesCancelled(touches);
}

bool Responder::becomeFirstResponder() {
  if (gFirstResponder == this) return true;
  if (!canBecomeFirstResponder()) return false;
  // The present holder is asked before the role moves: if it refuses, it keeps the role and this
  // call fails.
  if (gFirstResponder && !gFirstResponder->resignFirstResponder()) return false;
  gFirstResponder = this;
  return true;
}

bool Responder::resignFirstResponder() {
  if (gFirstResponder == this) {
    // Cleared before the hook runs, so isFirstResponder is already false inside it.
    gFirstResponder = nullptr;
    didResignFirstResponder();
  }
  return true;
}

bool Responder::isFirstResponder() const { return gFirstResponder == this; }

void Responder::keyPressed(const KeyPress& key) {
  if (auto* next = nextResponder()) next->keyPressed(key);
}

Responder* Responder::firstResponder() { return gFirstResponder; }

}  // namespace uikit
