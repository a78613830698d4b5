#pragma once
// The nodes of a compiled expression and the store that owns them.
//
// A node is a field reference, a constant, an operator or a function call.
// Its data type is a TFieldType ordinal; width, digits and decimals describe
// its text form and are what a key's text is laid out by (index evaluation
// updates them). Scope tells record-varying values from aggregates and
// constants, which may not be mixed.
#include <memory>
#include <string>
#include <vector>

#include "platform/Value.h"

namespace kvr {

enum class TExprNodeKind { Field, Constant, Operator, Function };

// The operator codes the node stores.
enum TExprOperator : int {
  opNone = 0, opIsNull = 1, opIsNotNull = 2, opEQ = 3, opNE = 4, opGT = 5, opLT = 6,
  opGE = 7, opLE = 8, opNot = 9, opAnd = 10, opOr = 11, opAdd = 16, opSub = 17, opMul = 18,
  opDiv = 19, opLike = 30, opIn = 31, opAssign = 37
};

enum class TExprScope { Record, Aggregate, Constant };

struct TExprFunction;

struct TDBFExprNode {
  TExprNodeKind kind = TExprNodeKind::Constant;
  TExprOperator op = opNone;
  TValue value;                 // a constant's value
  std::string name;             // a field's or function's name as written
  TDBFExprNode* left = nullptr;   // the operand of a unary operator
  TDBFExprNode* right = nullptr;
  std::vector<TDBFExprNode*> args;  // function arguments, or the IN list
  int dataType = 0;
  int width = 0;
  int digits = 0;
  int decimals = 0;
  int depth = 1;  // the levels of the subtree this node is the root of
  TExprScope scope = TExprScope::Constant;
  int fieldIndex = -1;                    // field reference: the table's field number
  const TExprFunction* function = nullptr;  // function call
};

// TDBFFilterExpr: allocates every node of one expression and frees them all
// together.
class TDBFFilterExpr {
 public:
  TDBFExprNode* NewNode(TExprNodeKind kind) {
    nodes_.push_back(std::make_unique<TDBFExprNode>());
    nodes_.back()->kind = kind;
    return nodes_.back().get();
  }
  void Clear() { nodes_.clear(); }

 private:
  std::vector<std::unique_ptr<TDBFExprNode>> nodes_;
};

}  // namespace kvr
