/*
 * Builds each sentence in the one kept text: the first assignment drops the last sentence but
 * keeps its memory, and the rest is appended.
 */
#include "run/findings/FindingMessage.h"

#include <charconv>

#include "platform/Trim.h"
#include "run/findings/ValueTally.h"

namespace kvr {

namespace {

void AppendNumber(std::string& out, int64_t value) {
  // The longest int64_t takes 20 characters with its sign, so the conversion always fits.
  char digits[24];
  out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

}  // namespace

std::string_view TFindingMessage::MissingValue(std::string_view campo) {
  (text_ = campo) += " sem valor";
  return text_;
}

std::string_view TFindingMessage::Length(std::string_view campo, std::string_view valor,
                                         int32_t expected) {
  (text_ = campo) += " com tamanho ";
  AppendNumber(text_, static_cast<int64_t>(TrimView(valor).size()));
  text_ += ", esperado ";
  AppendNumber(text_, expected);
  return text_;
}

std::string_view TFindingMessage::Date(std::string_view campo, std::string_view valor) {
  text_ = campo;
  AppendQuoted(valor);
  // Accented letters are single Windows-1252 bytes. A hex escape swallows every hex digit after
  // it, so a reworded text must not put 0-9 or a-f right behind one.
  text_ += " n\xe3o \xe9 uma data v\xe1lida";
  return text_;
}

std::string_view TFindingMessage::Domain(std::string_view campo, std::string_view valor,
                                         std::string_view depende) {
  text_ = campo;
  AppendQuoted(valor);
  text_ += " fora do dom\xednio";
  if (!depende.empty()) (text_ += " para ") += depende;
  return text_;
}

std::string_view TFindingMessage::Criticism(int number, int32_t tipo, int32_t classe, int32_t cobertura) {
  text_ = "Cr\xedtica ";
  AppendNumber(text_, number);
  text_ += ": ";
  AppendCriticismCodes(text_, tipo, classe, cobertura, " ", ", ");
  return text_;
}

// A view of a literal, so unlike the other sentences it stays valid after later calls.
std::string_view TFindingMessage::ClaimWithoutPolicy() {
  return "Sinistro sem ap\xf3lice correspondente no arquivo de riscos";
}

// ` "value"`, the value's trailing blanks left out and a long value cut.
void TFindingMessage::AppendQuoted(std::string_view valor) {
  const std::string_view shown = TrimRightView(valor);
  text_ += " \"";
  text_ += shown.substr(0, kShownValueBytes);
  // A value of exactly 60 bytes is shown whole; one of 61 shows 60 and the mark. With one byte per
  // character the cut splits none.
  if (shown.size() > kShownValueBytes) text_ += "[\x85]";
  text_ += '"';
}

}  // namespace kvr
