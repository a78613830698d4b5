#pragma once
// Compiles the text of an xBase expression into a tree of nodes, checking
// types and scopes as it goes.
//
// Grammar, loosest binding first; binary operators associate to the left:
//   or-expr    := and-expr { OR and-expr }
//   and-expr   := not-expr { AND not-expr }
//   not-expr   := [ NOT ] comparison
//   comparison := sum [ (= | <> | >= | <= | > | < | LIKE) sum
//                     | IS NULL | IS NOT NULL | IN ( or-expr { , or-expr } ) ]
//   sum        := product { (+ | -) product }
//   product    := primary { (* | /) primary }
//   primary    := function ( [ args ] ) | NULL | TRUE | FALSE | field
//                | [field] | literal | ( or-expr )
// Arithmetic and function calls need the extended-syntax option.
//
// Depth: every walk of a compiled tree (evaluation, the field list) recurses
// down it, and the parser recurses into each parenthesis, function call and
// IN list. Both are bounded by kMaxExpressionDepth: a tree of more levels
// (each link of an operator chain such as a+a+...+a is one) or a text nested
// deeper raises "Expression nested deeper than 100 levels", so no text of any
// length can exhaust the stack.
#include <string_view>

#include "table/expr/ExprNode.h"

namespace kvr {

class TSmartDBF;

inline constexpr int kMaxExpressionDepth = 100;

enum TExprOptions : int {
  eoExtendedSyntax = 1,
  eoAggregate = 2,
  eoDefaultValue = 4,
};

// The root of the compiled text, allocated in store; nullptr for a text
// without tokens. Field names are looked up in table (upper-cased; an unknown
// one raises the table's field-not-found error). Raises kvr::Exception with
// the parser's texts.
TDBFExprNode* CompileExpression(std::string_view text, int options, TSmartDBF& table,
                                TDBFFilterExpr& store);

bool IsTextType(int dataType);
bool IsNumericType(int dataType);
bool IsDateType(int dataType);

}  // namespace kvr
