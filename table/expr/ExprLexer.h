#pragma once
// The tokens of an xBase filter or key expression. Before each token the
// characters with codes 1 to 32 and one /* ... */ comment are skipped; a NUL
// byte ends the text. Words are a letter, "_" or a byte 129..254 followed by
// letters, digits, ".", "[", "]" and "_"; a dotted word (.T. .F. .AND. .OR.
// .XOR. .NOT.) and "!" spell TRUE, FALSE, AND, OR, XOR and NOT. Text
// literals are quoted with " or ' (the quote doubled stands for one; the
// first 256 characters are kept); [name] is a field name. A "-" or a digit
// after an operand (literal, field name, word or ")") is a minus operator of
// one character; anywhere else it starts a number literal.
#include <string>
#include <string_view>
#include <vector>

namespace kvr {

enum class TTokenKind {
  End, Word, FieldName, Text, Number,
  LParen, RParen, Comma, Star, Plus, Minus, Slash,
  Eq, NE, LT, LE, GT, GE, Like, In, IsNull, IsNotNull
};

struct TToken {
  TTokenKind kind = TTokenKind::End;
  std::string text;  // the word, the literal's value, or the operator as written
};

// Raises kvr::Exception with the parser's texts ("Unterminated string
// constant", "Invalid filter expression character: 'x'", ...).
std::vector<TToken> Tokenize(std::string_view expression);

// The token as error messages quote it: 'text', or nothing at the end.
std::string QuoteToken(const TToken& token);

}  // namespace kvr
