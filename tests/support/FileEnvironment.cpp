/*
 * Gives each test file its own gtest environments. Registration stores them under the file's name,
 * and a listener compares each starting test's file with the current one, tearing down and setting
 * up on a change. A file whose tests resume after another file's is therefore set up again.
 */
#include "tests/support/FileEnvironment.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

namespace {

using Environments = std::map<std::string, std::vector<std::unique_ptr<::testing::Environment>>>;

// A function-local static is built on first use, so environments can be registered from other
// files' static initializers, whatever order those run in.
Environments& registry() {
  static Environments environments;
  return environments;
}

class Switcher : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo& info) override {
    const std::string file = info.file() ? info.file() : "";
    if (file == current_) return;
    tearDownCurrent();
    current_ = file;
    auto found = registry().find(file);
    if (found == registry().end()) return;
    for (auto& environment : found->second) environment->SetUp();
  }

  void OnTestProgramEnd(const ::testing::UnitTest&) override { tearDownCurrent(); }

 private:
  void tearDownCurrent() {
    auto found = registry().find(current_);
    current_.clear();
    if (found == registry().end()) return;
    // Torn down in reverse, as gtest does with global environments.
    for (auto it = found->second.rbegin(); it != found->second.rend(); ++it) (*it)->TearDown();
  }

  std::string current_;
};

}  // namespace

::testing::Environment* addFileEnvironmentImpl(const char* file, ::testing::Environment* environment) {
  // The registry owns the environment from here; several for one file are set up in registration
  // order.
  registry()[file ? file : ""].emplace_back(environment);
  return environment;
}

// gtest's listener list takes ownership of the Switcher.
void installFileEnvironments() {
  ::testing::UnitTest::GetInstance()->listeners().Append(new Switcher);
}

}  // namespace testsupport
