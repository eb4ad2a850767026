#include "ui/kit/JWSystemVersion.h"

namespace {
std::string& versionSlot() {
  static auto* version = new std::string("6.1");  // main thread only; lives for the process
  return *version;
}
}  // namespace

std::string jwSystemVersion() { return versionSlot(); }
void jwSetSystemVersion(std::string version) { versionSlot() = std::move(version); }
bool jwIsSystemVersion7() { return versionSlot().starts_with("7"); }
