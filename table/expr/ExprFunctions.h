#pragma once
// The functions of the expression language: name, argument counts, result
// type and evaluation. Evaluation receives the argument values and sets the
// node's width, digits and decimals for the key text.
#include <cstdint>
#include <string_view>
#include <vector>

#include "table/expr/ExprNode.h"

namespace kvr {

struct TExprContext {
  bool partial = false;  // a partial key lookup is being evaluated
};

struct TExprFunction {
  const char* name;
  int minArgs, maxArgs;
  // TFieldType of the result; 0: the first argument's.
  int resultType;
  bool aggregate;
  // IIF evaluates its arguments itself (only the chosen branch); for every
  // other function the arguments arrive evaluated.
  bool lazy;
  TValue (*evaluate)(TDBFExprNode& node, const std::vector<TValue>& args, const TExprContext& ctx);
};

// Case-insensitive; nullptr when the name is no function.
const TExprFunction* FindFunction(std::string_view name);

// Raises "TDBFExprParser.Execute: Incorrect number of arguments in NAME call."
// when count lies outside the function's range.
void CheckArgumentCount(const TExprFunction& function, size_t count);

// The longest text an expression may make: the widest character field. A
// longer result or width (a SPACE, STR or STRZERO length, a LEFT or RIGHT
// count, text grown by STRTRAN, STUFF or "+") raises
// "TDBFExprParser.Execute: Text longer than 65535 characters in NAME." before
// any memory is taken for it.
inline constexpr int64_t kMaxExprText = 65535;
void CheckTextLength(int64_t length, std::string_view where);

}  // namespace kvr
