// Feeds arbitrary bytes to the mail box's reader of "get-notice" replies, as
// the HTTP client hands them over, then keeps what it accepted the way the
// stored list is kept (checked again, each once, at most the newest few).

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/Log.h"
#include "ui/shell/JWMailBoxController.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    platform::log::setDefaultLevel(platform::log::kLevelError);
    return true;
  }();
  (void)quiet;
  constexpr int64_t kNow = 1796000000;
  const std::vector<nlohmann::json> kept = {
      {{"id", 1}, {"created", kNow - 86400}, {"content", "系统通知：欢迎使用<br>第二行"}}};
  const auto received = jwnotice::receivedNotices(std::string_view(reinterpret_cast<const char*>(data), size), kept, kNow);
  if (!received) return 0;
  auto all = *received;
  all.insert(all.end(), kept.begin(), kept.end());
  for (const auto& notice : jwnotice::keptList(all, kNow)) {
    (void)jwnotice::shownContent(notice);
    (void)jwnotice::created(notice);
  }
  return 0;
}
