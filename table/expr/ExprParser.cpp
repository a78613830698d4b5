/*
 * Evaluates a compiled expression tree against one record, giving either a value or the text of an
 * index key. ParseExpression builds the tree and must come first; Execute then walks it
 * recursively, and field values come from a record image or, during EvaluateKeyFromValues, from
 * the caller's list. In index mode the walk also writes width, digits and decimals into the nodes
 * from the leaves up. KeyText formats by the root's layout, so it needs a root that was executed
 * for the same record.
 */
#include "table/expr/ExprParser.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "platform/AsciiCase.h"
#include "platform/DateTime.h"
#include "table/dbf/DBFDataSet.h"
#include "table/expr/ExprLexer.h"
#include "table/expr/ExprVariant.h"

namespace kvr {

namespace {

constexpr char kPad = ' ';

// A negative count would become a huge size_t, so it counts as 0.
std::string Pads(int count) { return std::string(size_t(std::max(count, 0)), kPad); }

// Three-valued logic: a null operand makes NOT, AND and OR null.
TValue Logical(const TValue& v) { return v.IsNull() ? v : TValue::FromBool(v.ToBool()); }

// Negative numbers in keys: each character c becomes 92 - c ("0" -> ",",
// "9" -> "#"), so that they sort before the positive ones.
std::string NegativeKey(std::string s) {
  // A larger digit gives a smaller character, so -20 also sorts before -10. The point maps to
  // itself (92 - 46 = 46): 012.5 becomes ,+*.' here.
  for (char& c : s) c = char(92 - static_cast<unsigned char>(c));
  return s;
}

// A number's key: |v| right-aligned in digits characters with decimals
// places, blanks turned to "0"; zeros (and the point) when it does not fit.
std::string NumberKey(double v, int digits, int decimals) {
  std::string s = fmt::format("{:>{}.{}f}", std::fabs(v), std::max(digits, 0), std::max(decimals, 0));
  // With 5 digits and 2 decimals, 12345.6 prints as the 8 characters 12345.60 and is replaced by
  // 00.00, which keeps the key's length.
  if (s.size() > size_t(std::max(digits, 0))) {
    s.assign(size_t(std::max(digits, 0)), '0');
    if (decimals > 0 && digits - decimals >= 1) s[size_t(digits - decimals - 1)] = '.';
  }
  // Done before NegativeKey, so the padding of a negative number is mapped like its other zeros.
  std::replace(s.begin(), s.end(), ' ', '0');
  return v < 0 ? NegativeKey(s) : s;
}

std::string Int64Key(int64_t v, int digits) {
  // Negated as unsigned, because -v would overflow for the smallest 64-bit value.
  const uint64_t magnitude = v < 0 ? 0 - uint64_t(v) : uint64_t(v);
  std::string s = std::to_string(magnitude);
  const size_t width = size_t(std::max(digits, 0));
  if (s.size() > width)
    s.assign(width, '0');
  else
    s.insert(0, width - s.size(), '0');
  return v < 0 ? NegativeKey(s) : s;
}

std::string DateKey(TDateTime v, int dataType) {
  // Each pattern runs from the largest unit to the smallest at fixed width, so the order of the
  // texts is the order in time.
  const char* pattern = dataType == ftTime       ? "HHmmss"
                        : dataType == ftDateTime ? "yyyyMMddHHmmss"
                                                 : "yyyyMMdd";
  return FormatDateTimePattern(pattern, v);
}

}  // namespace

void TDBFExprParser::ParseExpression(std::string_view text, int options) {
  // CompileExpression may raise, so everything tied to the old tree is dropped first. After a
  // failed parse root_ is null and EvaluateKey returns an empty text.
  root_ = nullptr;
  keyFieldList_.clear();
  keyFieldCount_ = 0;
  valueFieldsKnown_ = false;
  Clear();
  root_ = CompileExpression(text, options, table_, *this);
  keyFieldList_ = ListKeyFields();
  keyFieldCount_ = CountKeyFieldsIn(keyFieldList_);
}

TValue TDBFExprParser::Execute(TDBFExprNode& node) {
  switch (node.kind) {
    case TExprNodeKind::Field: return FieldValue(node);
    case TExprNodeKind::Constant: return node.value;
    case TExprNodeKind::Operator: return Operator(node);
    case TExprNodeKind::Function: return Function(node);
  }
  return TValue::Null();
}

const uint8_t* TDBFExprParser::Image() const { return image_ ? image_ : table_.CurrentRecordImage(); }

TValue TDBFExprParser::FieldValue(TDBFExprNode& node) {
  TValue value;
  if (values_) {
    value = SubstitutedValue(node);
  } else {
    // Keys take character fields at their full width whatever the table's
    // setting.
    const bool trim = !IndexMode && table_.TrimCType;
    value = table_.Fields(node.fieldIndex).AsVariantOf(Image(), trim);
  }
  return IndexMode ? NormalizeIndexField(node, std::move(value)) : value;
}

// The substituted value converted to the field's type.
TValue TDBFExprParser::SubstitutedValue(const TDBFExprNode& node) const {
  // valueFields_ and values_ run in parallel: the place of the field number in one picks the value
  // in the other. A field that is not listed, or that lies past the last value given, counts as
  // null.
  const auto at = std::find(valueFields_.begin(), valueFields_.end(), node.fieldIndex);
  const size_t i = size_t(at - valueFields_.begin());
  if (at == valueFields_.end() || i >= values_->size() || (*values_)[i].IsNull()) return TValue::Null();
  const TValue& v = (*values_)[i];
  switch (node.dataType) {
    case ftString: case ftFixedChar: case ftWideString: return TValue::FromString(v.ToString());
    case ftSmallint: case ftInteger: case ftWord: case ftAutoInc: return TValue::FromInt(v.ToInt32());
    case ftBoolean: return TValue::FromBool(v.ToBool());
    case ftFloat: case ftCurrency: case ftBCD: return TValue::FromDouble(v.ToDouble());
    case ftDate: case ftTime: case ftDateTime: return TValue::FromDate(v.ToDate());
    case ftLargeint: {
      int64_t n = 0;
      // Text that is not a whole number counts as a missing value.
      return TryStrToInt64(v.ToString(), n) ? TValue::FromInt64(n) : TValue::Null();
    }
    default: return v;
  }
}

// Index mode: the node takes the field's layout, and a missing value
// becomes blanks, zero or False so every record yields a key of one length.
TValue TDBFExprParser::NormalizeIndexField(TDBFExprNode& node, TValue value) const {
  const TDBFFieldDef& def = table_.Fields(node.fieldIndex).Def();
  // Written before the null test, because Sum, Arithmetic and KeyText read the layout even when
  // the record has no value.
  node.digits = node.width = def.len;
  node.decimals = node.dataType == ftFloat || node.dataType == ftCurrency ? def.dec : 0;
  const bool text = IsTextType(node.dataType);
  if (value.IsNull()) {
    // A partial key has to remain a prefix of the full keys, so text is left unpadded: AB in a
    // field of 10 stays AB, where a full key has 8 blanks after it.
    if (PartialMode) return text ? TValue::FromString("") : value;
    if (text) return TValue::FromString(Pads(node.width));
    if (IsNumericType(node.dataType)) return TValue::FromInt(0);
    if (node.dataType == ftBoolean) return TValue::FromBool(false);
    // A value that is neither text, numeric nor boolean, such as a date, stays null; as the whole
    // key it becomes blanks in KeyText.
    return value;
  }
  if (text && !PartialMode && value.IsString() && value.StringRef().size() < size_t(node.width))
    return TValue::FromString(std::string(value.StringRef()) + Pads(node.width - int(value.StringRef().size())));
  return value;
}

bool TDBFExprParser::IsNull(TDBFExprNode& operand) {
  // The field is tested on the record image, because in index mode Execute turns a missing value
  // into blanks, zero or False, which would not test as null.
  if (operand.kind == TExprNodeKind::Field)
    return table_.Fields(operand.fieldIndex).IsNullOf(Image());
  return Execute(operand).IsNull();
}

TValue TDBFExprParser::Operator(TDBFExprNode& node) {
  switch (node.op) {
    case opIsNull: return TValue::FromBool(IsNull(*node.left));
    case opIsNotNull: return TValue::FromBool(!IsNull(*node.left));
    case opNot: {
      const TValue v = Logical(Execute(*node.left));
      return v.IsNull() ? v : TValue::FromBool(!v.ToBool());
    }
    case opAnd: case opOr: {
      // Both sides run even when the first seems to settle the answer, since a null on either side
      // makes the result null: False AND null is null here, where SQL gives False.
      const TValue a = Logical(Execute(*node.left)), b = Logical(Execute(*node.right));
      if (a.IsNull() || b.IsNull()) return TValue::Null();
      return TValue::FromBool(node.op == opAnd ? a.ToBool() && b.ToBool() : a.ToBool() || b.ToBool());
    }
    case opAdd: return Sum(node);
    case opSub: case opMul: case opDiv: return Arithmetic(node);
    case opIn: {
      const TValue left = Execute(*node.left);
      // Elements after the first match are not evaluated. Without a match the result is False, not
      // null.
      for (TDBFExprNode* element : node.args)
        if (ExprEquals(left, Execute(*element))) return TValue::FromBool(true);
      return TValue::FromBool(false);
    }
    default: break;
  }
  // The operators handled above must have returned by now: this line dereferences node.right,
  // which a unary operator or IN does not use. Below, <> is worked out by Compare and not as the
  // negation of =, so a change to ExprEquals affects = and IN only.
  const TValue a = Execute(*node.left), b = Execute(*node.right);
  switch (node.op) {
    case opEQ: return TValue::FromBool(ExprEquals(a, b));
    case opNE: return TValue::FromBool(a.Compare(b) != 0);
    case opGT: return TValue::FromBool(a.Compare(b) > 0);
    case opLT: return TValue::FromBool(a.Compare(b) < 0);
    case opGE: return TValue::FromBool(a.Compare(b) >= 0);
    case opLE: return TValue::FromBool(a.Compare(b) <= 0);
    case opLike: return TValue::FromBool(ExprLike(a, b));
    default: return TValue::Null();
  }
}

TValue TDBFExprParser::Sum(TDBFExprNode& node) {
  TDBFExprNode &l = *node.left, &r = *node.right;
  TValue a = Execute(l), b = Execute(r);
  if (IndexMode) {
    // A null beside text becomes blanks of its node's width, so the text after it keeps its place
    // in the key. Two nulls are both left alone.
    auto blank = [this](TValue& v, const TValue& other, const TDBFExprNode& n) {
      if (v.IsNull() && other.IsString()) v = TValue::FromString(PartialMode ? "" : Pads(n.width));
    };
    blank(a, b, l);
    blank(b, a, r);
  }
  if (a.IsString() && b.IsString())
    CheckTextLength(int64_t(a.StringRef().size()) + int64_t(b.StringRef().size()), "+");
  TValue sum = a + b;
  if (IndexMode && sum.IsString()) {
    // The widths need their own check: in partial mode two nodes 40000 wide may hold short texts
    // that pass the check above, yet their widths add up to 80000.
    CheckTextLength(int64_t(l.width) + r.width, "+");
    node.width = l.width + r.width;
  } else if (IndexMode && sum.IsNumeric()) {
    // One digit more than the wider operand takes the carry: 99 + 1 needs 3 digits.
    node.digits = node.width = 1 + std::max(l.digits, r.digits);
    node.decimals = std::max(l.decimals, r.decimals);
  }
  return sum;
}

TValue TDBFExprParser::Arithmetic(TDBFExprNode& node) {
  TDBFExprNode &l = *node.left, &r = *node.right;
  const TValue a = Execute(l), b = Execute(r);
  if (IndexMode) {
    const bool product = node.op == opMul;
    int digits = product ? l.digits + r.digits : std::max(l.digits, r.digits);
    int decimals = product ? l.decimals + r.decimals : std::max(l.decimals, r.decimals);
    // Two factors of 9 digits with 7 decimals give 18 and 14; the digits are cut to 14, and as 14
    // < 15 the decimals drop to 11. For very few digits the decimals can go below 0, which
    // NumberKey takes as 0.
    digits = std::min(digits, 14);
    if (digits < decimals + 1) decimals = digits - 3;
    node.digits = node.width = digits;
    node.decimals = decimals;
  }
  switch (node.op) {
    case opSub: return VariantDifference(a, b);
    case opMul: return VariantProduct(a, b);
    default: return VariantQuotient(a, b);
  }
}

TValue TDBFExprParser::Function(TDBFExprNode& node) {
  const TExprFunction& f = *node.function;
  // Has to precede the lazy branch, which takes its arguments by fixed index.
  CheckArgumentCount(f, node.args.size());
  if (f.lazy) {  // IIF: only the chosen branch is evaluated
    const TValue condition = Logical(Execute(*node.args[0]));
    // A null condition chooses the last argument, as False does. The layout is copied after
    // Execute because only the chosen branch has been brought up to date for this record.
    TDBFExprNode& chosen = *node.args[!condition.IsNull() && condition.ToBool() ? 1 : 2];
    TValue v = Execute(chosen);
    node.width = chosen.width;
    node.digits = chosen.digits;
    node.decimals = chosen.decimals;
    return v;
  }
  std::vector<TValue> args;
  args.reserve(node.args.size());
  // Executing the arguments also refreshes their layouts, which evaluate can reach through
  // node.args.
  for (TDBFExprNode* a : node.args) args.push_back(Execute(*a));
  return f.evaluate(node, args, TExprContext{PartialMode});
}

std::string TDBFExprParser::KeyText(const TValue& v) const {
  switch (v.Type()) {
    // Kept apart from the other numbers because a double holds whole numbers exactly only up to
    // 2^53.
    case TVarType::Int64: return Int64Key(v.ToInt64(), root_->digits);
    case TVarType::Integer: case TVarType::Double:
      return NumberKey(v.ToDouble(), root_->digits, root_->decimals);
    case TVarType::Boolean: return v.ToBool() ? "T" : "F";
    case TVarType::Date: return DateKey(v.ToDate(), root_->dataType);
    // A blank (32) is below # (35), the lowest digit of a negative number, so in byte order a null
    // key comes before the numbers.
    case TVarType::Null: return Pads(root_->width);
    case TVarType::String: return std::string(v.StringRef());
  }
  return std::string();
}

std::string TDBFExprParser::EvaluateKey() {
  return root_ ? KeyText(Execute(*root_)) : std::string();
}

// The fields of a list are looked up once for the parsed expression: an
// index look-up passes the same list every time.
std::string TDBFExprParser::EvaluateKeyFromValues(std::string_view fieldList,
                                                  const std::vector<TValue>& values) {
  if (!valueFieldsKnown_ || fieldList != valueFieldList_) {
    // Stays false until the list is complete, so an exception on the way cannot leave half a list
    // in use.
    valueFieldsKnown_ = false;
    valueFields_.clear();
    for (size_t start = 0; start < fieldList.size();) {
      const size_t end = std::min(fieldList.find(';', start), fieldList.size());
      if (end > start) {
        const TField* field = table_.FindField(fieldList.substr(start, end - start));
        // An unknown name still takes a slot, so later values stay aligned: with X unknown, A;X;B
        // keeps the third value for B. An empty name between two semicolons takes none.
        valueFields_.push_back(field ? field->Index() : -1);
      }
      start = end + 1;
    }
    valueFieldList_ = fieldList;
    valueFieldsKnown_ = true;
  }
  // Evaluation can raise, for example on text that is too long. The destructor clears values_ on
  // that path too, so it never points at the caller's vector after the call.
  struct TSubstitution {
    TDBFExprParser& p;
    ~TSubstitution() { p.values_ = nullptr; }
  } guard{*this};
  values_ = &values;
  return EvaluateKey();
}

// Visits the field references from left to right as written. A field used twice is visited twice,
// so it is also listed and counted twice.
template <typename Visit>
void TDBFExprParser::ForEachField(const TDBFExprNode* node, const Visit& visit) {
  if (!node) return;
  if (node->kind == TExprNodeKind::Field) {
    visit(*node);
    return;
  }
  ForEachField(node->left, visit);
  ForEachField(node->right, visit);
  for (const TDBFExprNode* a : node->args) ForEachField(a, visit);
}

// The list and its count are fixed by the expression, so they are worked
// out once at the parse (every key look-up asks for them).
std::string TDBFExprParser::KeyFieldList() const { return keyFieldList_; }

int TDBFExprParser::CountKeyFields(std::string_view fieldList) const {
  return fieldList == keyFieldList_ ? keyFieldCount_ : CountKeyFieldsIn(fieldList);
}

std::string TDBFExprParser::ListKeyFields() const {
  std::string list;
  // Each name ends with a semicolon, the last one too: A + B gives A;B; and EvaluateKeyFromValues
  // accepts that form.
  ForEachField(root_, [&](const TDBFExprNode& f) { list += AsciiUpperText(f.name) + ";"; });
  return list;
}

int TDBFExprParser::CountKeyFieldsIn(std::string_view fieldList) const {
  const std::string upper = AsciiUpperText(std::string(fieldList));
  int count = 0;
  bool counting = true;
  ForEachField(root_, [&](const TDBFExprNode& f) {
    // Only the leading fields count, and the first one absent ends the count: for a key on CITY,
    // NAME and ZIP, the list CITY;ZIP gives 1. The walk itself cannot stop early, so counting
    // stays false for the rest.
    counting = counting && upper.find(AsciiUpperText(f.name)) != std::string::npos;
    count += counting ? 1 : 0;
  });
  return count;
}

}  // namespace kvr
