#include <gtest/gtest.h>

#include "platform/MainThreadCheck.h"
#include "platform/Shutdown.h"
#include "tests/support/FileEnvironment.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUELMO_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define QUELMO_TEST_ASAN 1
#endif

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QUELMO_TEST_TSAN 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define QUELMO_TEST_TSAN 1
#endif

#if defined(QUELMO_TEST_TSAN)
// Qt is not built for ThreadSanitizer: it cannot see Qt's own locking, so the
// memory Qt hands between its threads (the font and glyph work behind drawn
// text) looks raced. Calls made from inside Qt are not tracked; ours are.
// The same holds for cpp-httplib's compiled part, whose server workers share
// their parsing state among themselves.
extern "C" const char* __tsan_default_suppressions() {
  return "called_from_lib:libQt6Core.so.6\ncalled_from_lib:libQt6Gui.so.6\n"
         "called_from_lib:libcpp-httplib.so\n";
}
#endif

#if defined(QUELMO_TEST_ASAN)
#include <dlfcn.h>
#include <sanitizer/lsan_interface.h>

// Leaks of system libraries that live for the whole process and are not ours
// to free: fontconfig keeps some of its configuration, and Qt keeps the
// patterns it matches for fallback fonts where leak detection cannot see them.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

// Matching a leak against that suppression runs the symbolizer over the whole
// test executable, about half a second for every test process that drew text.
// Qt's calls into fontconfig that leave such blocks are taken here (the
// executable's definition comes first) and made with leak tracking off, so no
// leak is found at all. Only allocations inside these calls go untracked.
namespace {
template <class Fn>
Fn nextFontconfig(const char* name) {
  return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}
}  // namespace

extern "C" int FcInit() {
  static const auto next = nextFontconfig<int (*)()>("FcInit");
  __lsan::ScopedDisabler untracked;
  return next ? next() : 0;
}

extern "C" void* FcFontMatch(void* config, void* pattern, int* result) {
  static const auto next = nextFontconfig<void* (*)(void*, void*, int*)>("FcFontMatch");
  __lsan::ScopedDisabler untracked;
  return next ? next(config, pattern, result) : nullptr;
}
#endif

namespace testsupport {
void makeTestHome();
void removeTestHome();
void beginCaseHome();
void endCaseHome();
void useClosedDefaultServers();
}  // namespace testsupport

namespace {
// Every case starts in a data root of its own, so it reads no file an
// earlier case (in any order) left, and leaves none behind.
class CaseHomes : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override { testsupport::beginCaseHome(); }
  void OnTestEnd(const ::testing::TestInfo&) override { testsupport::endCaseHome(); }
};

// The main-queue contract, checked in every test: a change observers hear
// of, a post on the default centre or a view change made off the main
// queue's thread fails the running test.
void failOffTheMainThread(const char* what) { ADD_FAILURE() << what << " called off the main queue's thread"; }
}  // namespace

// Every test case gets its own empty data root, so no test reads a file
// another test (or a real installation) left behind, and default server
// settings that lead nowhere, so no test reaches a broker the user runs.
// After the suites the background work stops before statics go away.
int main(int argc, char** argv) {
  testsupport::makeTestHome();
  testsupport::useClosedDefaultServers();
  ::testing::InitGoogleTest(&argc, argv);
  // Before the file environments, which set up inside the case's root.
  ::testing::UnitTest::GetInstance()->listeners().Append(new CaseHomes);
  testsupport::installFileEnvironments();
  platform::setMainThreadViolationHandler(failOffTheMainThread);
  const int rc = RUN_ALL_TESTS();
  platform::setMainThreadViolationHandler(nullptr);
  platform::shutdown();
  testsupport::removeTestHome();
  return rc;
}
