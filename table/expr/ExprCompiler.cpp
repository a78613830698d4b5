/*
 * Turns the tokens of an expression into a node tree by recursive descent, one method for each
 * binding strength, which calls the next tighter one for its operands. Types, scopes and depths
 * are settled bottom-up as nodes are made, so a mismatch raises in the middle of parsing.
 * Comparisons and arithmetic may also change the type of an operand node already built. The nodes
 * come from the caller's store, and the methods share the position in the token list.
 */
#include "table/expr/ExprCompiler.h"

#include <algorithm>

#include <fmt/format.h>

#include "platform/AsciiCase.h"
#include "platform/Exception.h"
#include "table/dbf/DBFDataSet.h"
#include "table/expr/ExprFunctions.h"
#include "table/expr/ExprLexer.h"

namespace kvr {

bool IsTextType(int t) { return t == ftString || t == ftFixedChar || t == ftWideString; }

bool IsNumericType(int t) {
  return t == ftSmallint || t == ftInteger || t == ftWord || t == ftFloat || t == ftCurrency ||
         t == ftBCD || t == ftAutoInc || t == ftLargeint;
}

bool IsDateType(int t) { return t == ftDate || t == ftTime || t == ftDateTime; }

namespace {

// The range test depends on the order of the type codes: each code from ftBlob to ftTypedBinary
// counts as a large object.
bool IsLargeObjectType(int t) {
  return t == ftBytes || t == ftVarBytes || (t >= ftBlob && t <= ftTypedBinary);
}

[[noreturn]] void TypeMismatch() { throw Exception("Type mismatch in expression"); }

void CheckDepth(int depth) {
  if (depth > kMaxExpressionDepth)
    throw Exception(fmt::format("Expression nested deeper than {} levels", kMaxExpressionDepth));
}

// A node over subtrees is one level deeper than the deepest of them.
void TakeDepthOver(TDBFExprNode& node, const TDBFExprNode* child) {
  if (!child) return;
  // A child of depth 5 lifts a shallower parent to 6, and max keeps the deepest when several
  // children are taken in turn.
  node.depth = std::max(node.depth, child->depth + 1);
  CheckDepth(node.depth);
}

// Constant gives way to either other scope: SUM(PRICE) + 1 is Aggregate and QTY + 1 is Record,
// while SUM(PRICE) + QTY raises.
TExprScope CombineScopes(TExprScope a, TExprScope b) {
  using S = TExprScope;
  if ((a == S::Aggregate && b == S::Record) || (a == S::Record && b == S::Aggregate))
    throw Exception("Operation cannot mix aggregate value with record-varying value");
  if (a == S::Aggregate || b == S::Aggregate) return S::Aggregate;
  if (a == S::Record || b == S::Record) return S::Record;
  return S::Constant;
}

class TCompiler {
 public:
  TCompiler(std::vector<TToken> tokens, int options, TSmartDBF& table, TDBFFilterExpr& store)
      : tokens_(std::move(tokens)), options_(options), table_(table), store_(store) {}

  TDBFExprNode* Root() {
    if (At(TTokenKind::End)) return nullptr;
    TDBFExprNode* root = OrExpr();
    if (!At(TTokenKind::End)) throw Exception("Filter expression incorrectly terminated");
    return root;
  }

 private:
  // The list must end with an End token: Advance stops there, which keeps this index in range.
  const TToken& Current() const { return tokens_[pos_]; }
  bool At(TTokenKind kind) const { return Current().kind == kind; }
  bool AtWord(const char* upperWord) const {
    return At(TTokenKind::Word) && AsciiUpperText(Current().text) == upperWord;
  }
  void Advance() {
    if (!At(TTokenKind::End)) ++pos_;
  }
  void Expect(TTokenKind kind, const char* message) {
    if (!At(kind)) throw Exception(fmt::format(fmt::runtime(message), QuoteToken(Current())));
    Advance();
  }

  // Unary operators pass a null right, and the scope is then the left one's. The caller has
  // already worked out the result type.
  TDBFExprNode* Operator(TExprOperator op, TDBFExprNode* left, TDBFExprNode* right, int type) {
    TDBFExprNode* n = store_.NewNode(TExprNodeKind::Operator);
    n->op = op;
    n->left = left;
    n->right = right;
    n->dataType = type;
    n->scope = right ? CombineScopes(left->scope, right->scope) : left->scope;
    TakeDepthOver(*n, left);
    TakeDepthOver(*n, right);
    return n;
  }

  // Each nested sub-expression (in parentheses, a function's argument, an
  // element of an IN list) is one parser recursion deeper.
  TDBFExprNode* OrExpr() {
    // The parser's recursion goes through OrExpr, so counting here bounds the stack. The whole
    // text is level 1, which lets 99 parentheses nest and makes the 100th raise. The destructor
    // lowers the level again, so neighbours such as (A) OR (B) do not add up.
    struct TNesting {
      int& level;
      explicit TNesting(int& l) : level(l) { CheckDepth(++level); }
      ~TNesting() { --level; }
    } nesting(nesting_);
    TDBFExprNode* n = AndExpr();
    while (AtWord("OR")) {
      Advance();
      n = Operator(opOr, n, AndExpr(), ftBoolean);
    }
    return n;
  }

  TDBFExprNode* AndExpr() {
    TDBFExprNode* n = NotExpr();
    while (AtWord("AND")) {
      Advance();
      n = Operator(opAnd, n, NotExpr(), ftBoolean);
    }
    return n;
  }

  TDBFExprNode* NotExpr() {
    if (!AtWord("NOT")) return Comparison();
    Advance();
    return Operator(opNot, Comparison(), nullptr, ftBoolean);
  }

  static TExprOperator ComparisonOperator(TTokenKind kind) {
    switch (kind) {
      case TTokenKind::Eq: return opEQ;
      case TTokenKind::NE: return opNE;
      case TTokenKind::GT: return opGT;
      case TTokenKind::LT: return opLT;
      case TTokenKind::GE: return opGE;
      case TTokenKind::LE: return opLE;
      case TTokenKind::Like: return opLike;
      default: return opNone;
    }
  }

  TDBFExprNode* Comparison() {
    TDBFExprNode* left = Sum();
    // One comparison is taken per call, without a loop: in QTY = 1 = 2 the second = is left over,
    // and the caller raises on the unexpected token.
    if (const TExprOperator op = ComparisonOperator(Current().kind); op != opNone) {
      Advance();
      TDBFExprNode* right = Sum();
      TypeComparison(left, right);
      return Operator(op, left, right, ftBoolean);
    }
    if (At(TTokenKind::IsNull) || At(TTokenKind::IsNotNull)) {
      const TExprOperator op = At(TTokenKind::IsNull) ? opIsNull : opIsNotNull;
      Advance();
      return Operator(op, left, nullptr, ftBoolean);
    }
    if (At(TTokenKind::In)) return InList(left);
    return left;
  }

  TDBFExprNode* InList(TDBFExprNode* left) {
    Advance();
    Expect(TTokenKind::LParen, "'(' expected but {} found");
    if (At(TTokenKind::RParen)) throw Exception("IN predicate list may not be empty");
    // The node starts with just the left operand. Elements go to args instead of right, so their
    // scope and depth have to be merged in by hand below.
    TDBFExprNode* n = Operator(opIn, left, nullptr, ftBoolean);
    for (;;) {
      TDBFExprNode* element = OrExpr();
      TypeComparison(left, element);
      n->scope = CombineScopes(n->scope, element->scope);
      TakeDepthOver(*n, element);
      n->args.push_back(element);
      if (At(TTokenKind::RParen)) break;
      Expect(TTokenKind::Comma, "')' or ',' expected but {} found");
    }
    Advance();
    return n;
  }

  // A constant compared with a field takes the field's type and width; a
  // text compared with a date is read as a date.
  static void TypeComparison(TDBFExprNode* a, TDBFExprNode* b) {
    if (IsLargeObjectType(a->dataType) || IsLargeObjectType(b->dataType)) TypeMismatch();
    // Each side takes a turn as c, so the order of the operands does not matter. In HIRED >
    // '2024-01-31' with a date field, the constant node gets the field's type and width, while its
    // value stays text here.
    for (auto [c, f] : {std::pair{a, b}, std::pair{b, a}}) {
      if (c->kind == TExprNodeKind::Constant && f->kind == TExprNodeKind::Field) {
        c->dataType = f->dataType;
        c->width = f->width;
      }
      // Covers text compared with a date that is no field, such as a constant against GETDATE(),
      // and text that is no constant, such as a function result against a date field.
      if (IsTextType(c->dataType) && IsDateType(f->dataType)) c->dataType = f->dataType;
    }
  }

  void RequireExtendedSyntax() const {
    if (!(options_ & eoExtendedSyntax))
      throw Exception("Arithmetic in filter expressions not supported");
  }

  TDBFExprNode* Sum() {
    TDBFExprNode* n = Product();
    while (At(TTokenKind::Plus) || At(TTokenKind::Minus)) {
      RequireExtendedSyntax();
      const TExprOperator op = At(TTokenKind::Plus) ? opAdd : opSub;
      Advance();
      TDBFExprNode* right = Product();
      // The node built so far becomes the left operand, so 9 - 3 - 2 is (9 - 3) - 2 = 4, and each
      // link adds a level of depth.
      n = Operator(op, n, right, ArithmeticType(op, n, right));
    }
    return n;
  }

  TDBFExprNode* Product() {
    TDBFExprNode* n = Primary();
    while (At(TTokenKind::Star) || At(TTokenKind::Slash)) {
      RequireExtendedSyntax();
      const TExprOperator op = At(TTokenKind::Star) ? opMul : opDiv;
      Advance();
      TDBFExprNode* right = Primary();
      n = Operator(op, n, right, ArithmeticType(op, n, right));
    }
    return n;
  }

  // Gives the result type and may retype the left operand on the way. Pairs not listed here, such
  // as text times number, end in TypeMismatch.
  static int ArithmeticType(TExprOperator op, TDBFExprNode* l, TDBFExprNode* r) {
    const bool additive = op == opAdd || op == opSub;
    // Has to run before lt is read: in '2024-01-31' + 1 the constant becomes ftDateTime, and the
    // sum then passes as date plus number. Just the left operand is treated so; 1 + '2024-01-31'
    // raises.
    if (additive && l->kind == TExprNodeKind::Constant && IsTextType(l->dataType) &&
        IsNumericType(r->dataType))
      l->dataType = ftDateTime;
    const int lt = l->dataType, rt = r->dataType;
    if (IsNumericType(lt) && IsNumericType(rt)) return ftFloat;
    if (op == opAdd) {
      if (IsTextType(lt) && IsTextType(rt)) return ftString;
      if ((IsDateType(lt) && IsNumericType(rt)) || (IsNumericType(lt) && IsDateType(rt)))
        return ftDateTime;
    }
    if (op == opSub) {
      if (IsDateType(lt) && IsNumericType(rt)) return lt;
      if (IsDateType(lt) && IsDateType(rt)) return ftFloat;
      if (IsTextType(lt) && IsDateType(rt)) {
        l->dataType = rt;
        return ftFloat;
      }
    }
    TypeMismatch();
  }

  TDBFExprNode* Primary() {
    const TToken& t = Current();
    switch (t.kind) {
      case TTokenKind::Word: return WordPrimary();
      case TTokenKind::FieldName: {
        std::string name = t.text;
        Advance();
        return FieldReference(name);
      }
      case TTokenKind::Text: return TextConstant();
      case TTokenKind::Number: return NumberConstant();
      case TTokenKind::LParen: {
        Advance();
        // Parentheses leave no node: the inner tree is returned as it is, so they count towards
        // nesting and not towards tree depth.
        TDBFExprNode* n = OrExpr();
        Expect(TTokenKind::RParen, "')' expected but {} found");
        return n;
      }
      default:
        throw Exception(fmt::format("Expression expected but {} found", QuoteToken(t)));
    }
  }

  TDBFExprNode* WordPrimary() {
    const std::string word = Current().text, upper = AsciiUpperText(word);
    Advance();
    // A name counts as a function only with "(" behind it and the option set. Otherwise it falls
    // through, so a field called DATE can still be read.
    if (At(TTokenKind::LParen) && (options_ & eoExtendedSyntax))
      if (const TExprFunction* f = FindFunction(upper)) return FunctionCall(word, *f);
    if (upper == "NULL") return Constant(TValue::Null(), ftUnknown);
    if (upper == "TRUE" || upper == "FALSE") return Constant(TValue::FromBool(upper == "TRUE"), ftBoolean);
    return FieldReference(word);
  }

  TDBFExprNode* Constant(TValue value, int type) {
    TDBFExprNode* n = store_.NewNode(TExprNodeKind::Constant);
    n->value = std::move(value);
    n->dataType = type;
    return n;
  }

  TDBFExprNode* TextConstant() {
    TDBFExprNode* n = Constant(TValue::FromString(Current().text), ftString);
    n->width = n->digits = int(Current().text.size());
    Advance();
    return n;
  }

  // Number literals are read with "." as their decimal point, whatever the
  // user's settings.
  TDBFExprNode* NumberConstant() {
    const std::string& text = Current().text;
    double value = 0;
    if (!TryStrToFloat(text, '.', value))
      throw Exception(fmt::format("'{}' is not a valid floating point value", text));
    TDBFExprNode* n = Constant(TValue::FromDouble(value), ftFloat);
    // For 12.50 the point is at 2 and the size is 5, giving 5 - 2 - 1 = 2 decimals, which STR uses
    // when it is not told how many.
    const size_t point = text.find('.');
    n->width = n->digits = int(text.size());
    n->decimals = point == std::string::npos ? 0 : int(text.size() - point - 1);
    Advance();
    return n;
  }

  TDBFExprNode* FieldReference(const std::string& name) {
    TField& field = table_.FieldByName(AsciiUpperText(name));
    TDBFExprNode* n = store_.NewNode(TExprNodeKind::Field);
    n->name = field.FieldName();
    n->fieldIndex = field.Index();
    n->dataType = field.DataType();
    n->width = field.Size();
    n->digits = field.Def().len;
    n->decimals = n->dataType == ftFloat || n->dataType == ftCurrency ? field.Def().dec : 0;
    n->scope = TExprScope::Record;
    return n;
  }

  TDBFExprNode* FunctionCall(const std::string& name, const TExprFunction& f) {
    Advance();  // "("
    TDBFExprNode* n = store_.NewNode(TExprNodeKind::Function);
    n->name = name;
    n->function = &f;
    const bool countStar = std::string_view(f.name) == "COUNT" && At(TTokenKind::Star);
    if (countStar) Advance();
    if (!countStar && !At(TTokenKind::RParen)) {
      for (;;) {
        n->args.push_back(OrExpr());
        TakeDepthOver(*n, n->args.back());
        if (At(TTokenKind::RParen)) break;
        Expect(TTokenKind::Comma, "')' or ',' expected but {} found");
      }
    }
    Expect(TTokenKind::RParen, "')' expected but {} found");
    // An empty list is accepted for COUNT(*) and GETDATE() alone. Both have a fixed result type,
    // so args.front() below is reached with at least one argument.
    if (n->args.empty() && !countStar && std::string_view(f.name) != "GETDATE") TypeMismatch();
    n->dataType = f.resultType != 0 ? f.resultType : n->args.front()->dataType;
    // An aggregate hides the scope of its arguments: SUM(PRICE) is Aggregate though PRICE is
    // Record. Other functions start from Constant and take on what their arguments bring.
    n->scope = f.aggregate ? TExprScope::Aggregate : TExprScope::Constant;
    if (!f.aggregate)
      for (const TDBFExprNode* a : n->args) n->scope = CombineScopes(n->scope, a->scope);
    return n;
  }

  std::vector<TToken> tokens_;
  size_t pos_ = 0;
  int nesting_ = 0;  // the sub-expressions being parsed, one inside the other
  int options_;
  TSmartDBF& table_;
  TDBFFilterExpr& store_;
};

}  // namespace

TDBFExprNode* CompileExpression(std::string_view text, int options, TSmartDBF& table,
                                TDBFFilterExpr& store) {
  return TCompiler(Tokenize(text), options, table, store).Root();
}

}  // namespace kvr
