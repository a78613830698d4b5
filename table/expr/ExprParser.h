#pragma once
// TDBFExprParser: compiles an xBase expression over the fields of a table
// (ExprCompiler.h gives the grammar) and evaluates it against the table's
// current record image, or against values a caller substitutes for the
// fields, and lays the result out as the fixed-width key text an NTX index
// stores.
//
// Index mode (the evaluators of an index) reads text fields untrimmed at
// full width and tracks the width, digits and decimals of every node, so a
// key made of text fields joined by "+" is, for every record and for the
// all-blank record alike, as long as the sum of the field widths. Partial
// mode (a partial lookup) neither pads nor blanks: a missing text value
// contributes nothing. The evaluator never moves the table's cursor.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Value.h"
#include "table/expr/ExprCompiler.h"
#include "table/expr/ExprFunctions.h"
#include "table/expr/ExprNode.h"

namespace kvr {

class TSmartDBF;

class TDBFExprParser : public TDBFFilterExpr {
 public:
  explicit TDBFExprParser(TSmartDBF& table) : table_(table) {}

  bool IndexMode = false;
  bool PartialMode = false;

  // Fields are read from image (RecordLength bytes) instead of the table's
  // current record; nullptr reads the current record again. An evaluator
  // of its own, reading its own image, may run on any thread while the
  // table stays as it is: evaluation only reads the table's field layout.
  void SetRecordImage(const uint8_t* image) { image_ = image; }

  // Replaces the expression by the compiled text; on an error the previous
  // expression is gone and the evaluator holds none.
  void ParseExpression(std::string_view text, int options = eoExtendedSyntax);
  bool HasExpression() const { return root_ != nullptr; }

  // The root's value; null when there is no expression.
  TValue Execute() { return root_ ? Execute(*root_) : TValue::Null(); }
  TValue Execute(TDBFExprNode& node);

  // The root's value as key text; with no expression the empty text.
  std::string EvaluateKey();
  // EvaluateKey with the fields named in fieldList (separated by ";") taking
  // the values at the same positions; a listed field without a value, and a
  // field not listed, read as null.
  std::string EvaluateKeyFromValues(std::string_view fieldList, const std::vector<TValue>& values);

  // "APOLICE;ITEM;" for apolice+item: the referenced fields upper-cased, in
  // the order they occur, each followed by ";".
  std::string KeyFieldList() const;
  // How many leading field references have a name occurring in fieldList.
  int CountKeyFields(std::string_view fieldList) const;

  int RootDecimals() const { return root_ ? root_->decimals : 0; }

 private:
  TValue FieldValue(TDBFExprNode& node);
  TValue SubstitutedValue(const TDBFExprNode& node) const;
  TValue NormalizeIndexField(TDBFExprNode& node, TValue value) const;
  TValue Operator(TDBFExprNode& node);
  TValue Sum(TDBFExprNode& node);
  TValue Arithmetic(TDBFExprNode& node);
  TValue Function(TDBFExprNode& node);
  bool IsNull(TDBFExprNode& operand);
  std::string KeyText(const TValue& value) const;
  template <typename Visit>
  static void ForEachField(const TDBFExprNode* node, const Visit& visit);

  const uint8_t* Image() const;

  TSmartDBF& table_;
  const uint8_t* image_ = nullptr;
  TDBFExprNode* root_ = nullptr;
  std::string ListKeyFields() const;
  int CountKeyFieldsIn(std::string_view fieldList) const;

  std::string keyFieldList_;  // KeyFieldList() of the parsed expression
  int keyFieldCount_ = 0;     // CountKeyFields(keyFieldList_)
  // Substitution: the fields the values belong to (-1: no such field).
  const std::vector<TValue>* values_ = nullptr;
  std::vector<int> valueFields_;
  std::string valueFieldList_;     // the list valueFields_ was found for
  bool valueFieldsKnown_ = false;  // until the next parse
};

}  // namespace kvr
