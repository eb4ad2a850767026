#pragma once

// The application data of one test case, for the tests below engine/root,
// which build the parts they check themselves: stores of the case's data
// root and the application data over them, made current as an engine's are
// (JQCurrentEngine.h) and ended with the case. Needs the main queue.
//
//   class MyTest : public testengine::DataCase {};
//   TEST_F(MyTest, ...) { caseData().stockByCode("00700"); }

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/JQAppData.h"
#include "tests/support/DataParts.h"

namespace testengine {

// The application data of the engine the case made current (its own, or
// its parts'), to hand to what the case builds.
inline std::shared_ptr<JQAppData> currentData() {
  auto* data = JQAppData::shareInstance();
  return data ? data->shared_from_this() : nullptr;
}

// A case with application data of its own.
class DataCase : public ::testing::Test {
 protected:
  JQAppData& caseData() const { return parts_.data(); }
  DataFolderStores& folderStores() const { return parts_.stores(); }

  DataParts parts_;
};

}  // namespace testengine
