#pragma once
// A parameterised test over a table of scenarios, each run under the
// Brazilian and the C locale.
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "tests/audit/AuditFixture.h"

namespace kvr::test {

class ScenarioTest
    : public ::testing::TestWithParam<std::tuple<TNamedScenario, TAuditLocale>> {};

inline std::string ScenarioTestName(
    const ::testing::TestParamInfo<std::tuple<TNamedScenario, TAuditLocale>>& info) {
  const TAuditLocale& locale = std::get<1>(info.param);
  return std::string(std::get<0>(info.param).name) + (locale.decimal == ',' ? "_ptBR" : "_C");
}

}  // namespace kvr::test

// Instantiates ScenarioTest over `table` (a container of TNamedScenario).
#define KVR_AUDIT_SCENARIOS(prefix, table)                                                        \
  INSTANTIATE_TEST_SUITE_P(prefix, ScenarioTest,                                                  \
                           ::testing::Combine(::testing::ValuesIn(table),                         \
                                              ::testing::Values(kBrazil, kCLocale)),              \
                           ScenarioTestName)
