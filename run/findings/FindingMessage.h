#pragma once
// The mensagem of a finding: one short Portuguese sentence (Windows-1252)
// naming the field, what was checked, the value and, where the rule says
// it, what was expected. Every form of the findings (and any report that
// shows findings) takes its sentence from here, so the texts are one set:
//
//   nulo         PREMIO sem valor
//   tamanho      UF com tamanho 1, esperado 2
//   data         DT_INI "20210230" não é uma data válida
//   dominio      CLASSE "7" fora do domínio
//                CLASSE "7" fora do domínio para TIPO=1
//   critica N    Crítica 10: tipo 1, classe 1, cobertura 800
//   sem_apolice  Sinistro sem apólice correspondente no arquivo de riscos
//
// A value is shown without its trailing blanks, and a value longer than
// kShownValueBytes is cut there and followed by "[…]" (the whole value is
// the finding's valor).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kvr {

inline constexpr size_t kShownValueBytes = 60;

// Builds one sentence at a time into a text it keeps, so that a run makes
// its sentences without allocating; each call returns a view of that text,
// valid until the next call.
class TFindingMessage {
 public:
  std::string_view MissingValue(std::string_view campo);
  // The value failed the full-length check: its trimmed length is not
  // `expected`.
  std::string_view Length(std::string_view campo, std::string_view valor, int32_t expected);
  std::string_view Date(std::string_view campo, std::string_view valor);
  // depende is the finding's NAME=text of a dependent domain, or empty.
  std::string_view Domain(std::string_view campo, std::string_view valor, std::string_view depende);
  // The codes the finding's valor spells tipo=T;classe=C;cobertura=K.
  std::string_view Criticism(int number, int32_t tipo, int32_t classe, int32_t cobertura);
  static std::string_view ClaimWithoutPolicy();

 private:
  void AppendQuoted(std::string_view valor);

  std::string text_;
};

}  // namespace kvr
