#include <gtest/gtest.h>

namespace testsupport {
void makeTestHome();
void removeTestHome();
}  // namespace testsupport

// Every test process gets its own empty data root, so no test reads a file
// another test (or a real installation) left behind.
int main(int argc, char** argv) {
  testsupport::makeTestHome();
  ::testing::InitGoogleTest(&argc, argv);
  const int rc = RUN_ALL_TESTS();
  testsupport::removeTestHome();
  return rc;
}
