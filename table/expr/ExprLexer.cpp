/*
 * Cuts the text of an expression into tokens in one pass from left to right. Run alternates
 * between skipping blanks and reading one token, and Next picks the reader by the first character.
 * The readers share one position in the text and leave it just behind what they took. The only
 * context carried between tokens is the kind of the previous one, which decides whether "-" is an
 * operator or a sign. Text that fits no token raises an exception, so no partial list is returned.
 */
#include "table/expr/ExprLexer.h"

#include <fmt/format.h>

#include "platform/AsciiCase.h"
#include "platform/Exception.h"

namespace kvr {

namespace {

// Bytes 129 to 254 can open a word, but IsWordChar refuses them, so a later one ends the word.
bool IsWordStart(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || (c >= 129 && c <= 254);
}

bool IsWordChar(unsigned char c) {
  return c == '.' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || c == '[' || c == ']' ||
         c == '_' || (c >= 'a' && c <= 'z');
}

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

[[noreturn]] void InvalidCharacter(char c) {
  throw Exception(fmt::format("Invalid filter expression character: '{}'", c));
}

class TLexer {
 public:
  explicit TLexer(std::string_view text) : s_(text) {}

  std::vector<TToken> Run() {
    std::vector<TToken> tokens;
    for (;;) {
      SkipBlanksAndComment();
      // The first token has no predecessor and passes End, which is no operand, so "-5" at the
      // start is one number.
      TToken token = Next(tokens.empty() ? TTokenKind::End : tokens.back().kind);
      const bool end = token.kind == TTokenKind::End;
      tokens.push_back(std::move(token));
      if (end) return tokens;
    }
  }

 private:
  // Gives 0 past the end, the same as for a NUL byte, so the scanning loops stop there without a
  // bounds check of their own.
  unsigned char Peek(size_t ahead = 0) const {
    return pos_ + ahead < s_.size() ? static_cast<unsigned char>(s_[pos_ + ahead]) : 0;
  }

  void SkipBlanks() {
    while (Peek() >= 1 && Peek() <= 32) ++pos_;
  }

  void SkipBlanksAndComment() {
    SkipBlanks();
    if (Peek() != '/' || Peek(1) != '*') return;
    const size_t close = s_.find("*/", pos_ + 2);
    if (close == std::string_view::npos) InvalidCharacter('/');
    pos_ = close + 2;
    SkipBlanks();
  }

  // In "5-3" the "-" follows a number and becomes Minus; in "(-3" it follows "(" and the literal
  // is "-3". AND, OR and NOT are of kind Word too, so a "-" after them is an operator.
  static bool IsOperand(TTokenKind previous) {
    return previous == TTokenKind::Text || previous == TTokenKind::Number ||
           previous == TTokenKind::FieldName || previous == TTokenKind::Word ||
           previous == TTokenKind::RParen;
  }

  TToken Next(TTokenKind previous) {
    const unsigned char c = Peek();
    if (c == 0) return {TTokenKind::End, ""};
    if (IsWordStart(c)) return WordToken();
    if (c == '.') return DottedWord();
    if (c == '!') return Single(TTokenKind::Word, "NOT");
    if (c == '"' || c == '\'') return TextLiteral(char(c));
    if (c == '[') return FieldName();
    if (c == '-' || IsDigit(c))
      return IsOperand(previous) ? Single(TTokenKind::Minus, std::string(1, char(c))) : NumberLiteral();
    switch (c) {
      case '(': return Single(TTokenKind::LParen, "(");
      case ')': return Single(TTokenKind::RParen, ")");
      case ',': return Single(TTokenKind::Comma, ",");
      case '*': return Single(TTokenKind::Star, "*");
      case '+': return Single(TTokenKind::Plus, "+");
      case '/': return Single(TTokenKind::Slash, "/");
      case '=': return Single(TTokenKind::Eq, "=");
      case '<':
        if (Peek(1) == '=') return Double(TTokenKind::LE, "<=");
        if (Peek(1) == '>') return Double(TTokenKind::NE, "<>");
        return Single(TTokenKind::LT, "<");
      case '>':
        if (Peek(1) == '=') return Double(TTokenKind::GE, ">=");
        return Single(TTokenKind::GT, ">");
    }
    InvalidCharacter(char(c));
  }

  TToken Single(TTokenKind kind, std::string text) {
    ++pos_;
    return {kind, std::move(text)};
  }
  TToken Double(TTokenKind kind, std::string text) {
    pos_ += 2;
    return {kind, std::move(text)};
  }

  // Takes the first character unchecked, because the caller has tested it and a high byte would
  // fail IsWordChar. As "." is a word character, "a.AND.b" comes out as one word; blanks must set
  // the dotted operator apart.
  std::string WordText() {
    const size_t start = pos_++;
    while (IsWordChar(Peek())) ++pos_;
    return std::string(s_.substr(start, pos_ - start));
  }

  TToken WordToken() {
    std::string word = WordText();
    const std::string upper = AsciiUpperText(word);
    if (upper == "LIKE") return {TTokenKind::Like, word};
    if (upper == "IN") return {TTokenKind::In, word};
    if (upper == "IS") return IsPredicate();
    return {TTokenKind::Word, word};
  }

  // IS NULL or IS NOT NULL.
  TToken IsPredicate() {
    std::string next = NextWordUpper();
    if (next == "NULL") return {TTokenKind::IsNull, "IS NULL"};
    if (next == "NOT" && NextWordUpper() == "NULL") return {TTokenKind::IsNotNull, "IS NOT NULL"};
    throw Exception("Invalid use of keyword");
  }

  // Moves past the word it returns. Where no word starts the result is empty, which matches no
  // keyword, so IsPredicate throws.
  std::string NextWordUpper() {
    SkipBlanks();
    return IsWordStart(Peek()) ? AsciiUpperText(WordText()) : std::string();
  }

  TToken DottedWord() {
    const std::string word = WordText();
    const std::string upper = AsciiUpperText(word);
    for (const char* w : {"T", "F", "AND", "OR", "XOR", "NOT"})
      if (upper == fmt::format(".{}.", w))
        return {TTokenKind::Word, upper == ".T." ? "TRUE" : upper == ".F." ? "FALSE" : std::string(w)};
    return {TTokenKind::Word, word};
  }

  // For 'it''s' the first inner quote is followed by another, which is skipped, and one quote is
  // stored; the last quote has no twin and ends the literal.
  TToken TextLiteral(char quote) {
    std::string value;
    ++pos_;
    for (;;) {
      if (pos_ >= s_.size() || s_[pos_] == '\0') throw Exception("Unterminated string constant");
      const char c = s_[pos_++];
      if (c == quote) {
        if (Peek() != static_cast<unsigned char>(quote)) break;
        ++pos_;
      }
      // Characters past the limit are dropped but still read, so that the closing quote is found.
      if (value.size() < 256) value.push_back(c);
    }
    return {TTokenKind::Text, value};
  }

  TToken FieldName() {
    const size_t close = s_.find(']', pos_);
    if (close == std::string_view::npos) throw Exception("Unterminated field name");
    std::string name(s_.substr(pos_ + 1, close - pos_ - 1));
    pos_ = close + 1;
    return {TTokenKind::FieldName, name};
  }

  // Digits, ".", and an exponent whose sign follows its "E"; a leading "-"
  // is part of the literal.
  TToken NumberLiteral() {
    const size_t start = pos_++;
    for (;;) {
      const unsigned char c = Peek();
      // In "1E-5" the "-" follows "E" and stays in the literal; in "1-5" it ends it. The shape is
      // not checked, so "1.2.3" is one token.
      const bool exponentSign = (c == '+' || c == '-') && (s_[pos_ - 1] == 'E' || s_[pos_ - 1] == 'e');
      if (!(IsDigit(c) || c == '.' || c == 'E' || c == 'e' || exponentSign)) break;
      ++pos_;
    }
    return {TTokenKind::Number, std::string(s_.substr(start, pos_ - start))};
  }

  // Only a view: the caller's text must outlive the lexer, while the tokens hold copies.
  std::string_view s_;
  size_t pos_ = 0;
};

}  // namespace

std::vector<TToken> Tokenize(std::string_view expression) { return TLexer(expression).Run(); }

std::string QuoteToken(const TToken& token) {
  return token.kind == TTokenKind::End ? "nothing" : fmt::format("'{}'", token.text);
}

}  // namespace kvr
