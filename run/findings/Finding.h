#pragma once
// One finding of a run, record by record: a failed field check, a record
// counted in a coverage criticism, or a claim without policy. Texts are
// Windows-1252, as the run reads them; consumers convert at their edge. The
// texts are views, valid during the call that hands the finding over. A
// TFindingSink takes these finished rows, of every kind of finding, with no
// reach back into the run; a failed field check reaches it only through the
// recorder (FindingRecorder.h), as TFieldFailureSink's events do not.
#include <cstdint>
#include <string_view>

namespace kvr {

struct TFinding {
  // The catalogue table, trailing blanks removed; for a claim without policy
  // the table the claims file was read under last.
  std::string_view tabela;
  std::string_view arquivo;  // the data file as the report's "Arquivo:" line shows it
  uint32_t registro = 0;     // 1-based, deleted records counted
  std::string_view apolice, endosso, item;  // trailing blanks removed; empty without the field
  std::string_view campo;        // the rule's field name; empty for criticisms and claims
  std::string_view verificacao;  // nulo, tamanho, data, dominio, critica N, sem_apolice
  std::string_view valor;        // the checked value, blanks kept; tipo=T;classe=C;cobertura=K
  std::string_view depende;      // NAME=text of a dependent domain field, else empty
  std::string_view mensagem;     // the finding in one sentence (FindingMessage.h)
  // A coverage criticism's number (1..18) and the record's tipo, classe and
  // cobertura, which valor also spells; 0 for every other finding.
  int critica = 0;
  int32_t tipo = 0, classe = 0, cobertura = 0;
};

// How grave a finding is: "falha" for a failed field check or a claim
// without policy, "critica" for a record counted in a coverage criticism,
// which is a count for review, not a fault.
inline std::string_view GravidadeOf(const TFinding& finding) {
  return finding.critica != 0 ? "critica" : "falha";
}

// Where findings go, in the order the run finds them. A consumer that cannot
// take a finding raises kvr::Exception, which ends the run.
class TFindingSink {
 public:
  virtual ~TFindingSink() = default;
  virtual void Found(const TFinding& finding) = 0;
  // True when the sink spells a coverage criticism's valor and mensagem
  // itself from its numbers (CriticismTexts.h): it may then be handed such
  // a finding with both empty, and what it makes of it is what it makes of
  // the finding with them. So the caller does not make texts the sink
  // would make again, or drop.
  virtual bool SpellsCriticisms() const { return false; }
};

}  // namespace kvr
