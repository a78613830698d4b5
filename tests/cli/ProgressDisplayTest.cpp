// The progress line drawn in the process (the kvr_cli library), standard
// error captured: redrawn in place with no control sequence, a repeated
// share not drawn again, a shorter line blanking what is left of the
// longer, and the positions as lines where no terminal of its own shows it.
#include "cli/ProgressDisplay.h"

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <sstream>

namespace kvr::cli {
namespace {

// What the steps write to standard error.
std::string ErrorOutput(const std::function<void()>& steps) {
  std::ostringstream captured;
  std::streambuf* saved = std::cerr.rdbuf(captured.rdbuf());
  steps();
  std::cerr.rdbuf(saved);
  return captured.str();
}

TEST(ProgressDisplay, TheLineIsRedrawnInPlaceAndThePositionsWrittenElsewhere) {
  using TPhase = THost::TPhase;
  const struct {
    const char* name;
    TProgressDisplay::TMode mode;
    std::function<void(TProgressDisplay&)> steps;
    std::string expected;
  } cases[] = {
      {"a share drawn once", TProgressDisplay::TMode::Line,
       [](TProgressDisplay& p) {
         p.Records(TPhase::Risks, 1, 3);
         p.Records(TPhase::Risks, 1, 3);
         p.Records(TPhase::Risks, 3, 3);
       },
       "\rriscos: 33%\rriscos: 100%"},
      {"a shorter line blanks the rest", TProgressDisplay::TMode::Line,
       [](TProgressDisplay& p) {
         p.Records(TPhase::Policies, 5, 10);
         p.Records(TPhase::Risks, 0, 0);
       },
       "\rap\xc3\xb3lices: 50%\rriscos: 100% \rriscos: 100%"},  // 13 columns, then 12
      {"the last position clears the line", TProgressDisplay::TMode::Line,
       [](TProgressDisplay& p) {
         p.Records(TPhase::Claims, 1, 2);
         p.Position(0);
         p.Position(0);
       },
       "\rsinistros: 50%\r" + std::string(14, ' ') + "\r"},
      {"positions elsewhere, records not shown", TProgressDisplay::TMode::Positions,
       [](TProgressDisplay& p) {
         p.Position(25);
         p.Records(TPhase::Risks, 1, 2);
         p.Position(75);
         p.Position(0);
       },
       "progress 25 riscos\nprogress 75 ap\xc3\xb3lices\nprogress 0 fim\n"},
      {"off", TProgressDisplay::TMode::Off,
       [](TProgressDisplay& p) {
         p.Position(25);
         p.Records(TPhase::Risks, 1, 2);
       },
       ""},
  };
  for (const auto& c : cases) {
    TProgressDisplay display(c.mode);
    EXPECT_EQ(ErrorOutput([&] { c.steps(display); }), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace kvr::cli
