#pragma once

// A test environment that belongs to one test file. Test files of a folder
// share one executable, so an environment registered with gtest's
// AddGlobalTestEnvironment would run for every file's tests; this one is set
// up just before the first test of its file runs and torn down when a test of
// another file starts, or at the end of the run.
//
//   auto* const gEnv = testsupport::addFileEnvironment(__FILE__, new MainQueueEnvironment);

#include <gtest/gtest.h>

#include "tests/support/FileEnvironment.h"

namespace testsupport {

::testing::Environment* addFileEnvironmentImpl(const char* file, ::testing::Environment* environment);

// Takes ownership; returns `environment` with its own type.
template <class T>
T* addFileEnvironment(const char* file, T* environment) {
  addFileEnvironmentImpl(file, environment);
  return environment;
}

// Installs the listener that switches environments; test_main calls it.
void installFileEnvironments();

}  // namespace testsupport
