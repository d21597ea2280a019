// The end of a program whose game search left a worker behind: it neither
// waits for the worker nor races it (tests/stores/LateWorker.cpp).

#include <gtest/gtest.h>

#include <string>

#include "tests/tools/ChildProcess.h"

namespace vellmora {
namespace {

class LateWorker : public ::testing::TestWithParam<const char*> {};

TEST_P(LateWorker, TheProgramEndsWithoutWaitingOrAReport) {
  const test::ProcessOutcome outcome = test::RunProcess({VELLMORA_LATE_WORKER_BIN, GetParam()});
  ASSERT_TRUE(outcome.started);
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  // A sanitizer's report, a "terminate called", a pure virtual call: any text is a fault.
  EXPECT_EQ(outcome.err, "");
}

INSTANTIATE_TEST_SUITE_P(Worker, LateWorker, ::testing::Values("blocked", "released"),
                         [](const ::testing::TestParamInfo<const char*>& row) { return std::string(row.param); });

}  // namespace
}  // namespace vellmora
