/*
 * Hands each scenario's builder and its locale to CheckScenario.
 */
#include "tests/audit/ScenarioTest.h"

namespace kvr::test {

TEST_P(ScenarioTest, LogStatusAndMessagesAreExact) {
  CheckScenario(std::get<0>(GetParam()).build, std::get<1>(GetParam()));
}

}  // namespace kvr::test
