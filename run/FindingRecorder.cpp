/*
 * Turns failures reported during a pass into findings and hands each one to out_ as soon as it is
 * built. BeginPass must run before the checks of a pass, because the table and file it stores are
 * stamped on the field failures and criticisms that follow; a claim without policy brings its own
 * file and has no table. Field failures are also passed on to counters_.
 */
#include "run/FindingRecorder.h"

#include "run/RuleCatalogue.h"
#include "run/Text.h"
#include "run/ValueRules.h"
#include "table/dbf/DBFDataSet.h"

namespace kvr {

namespace {

const char* CheckName(TFailureKind kind) {
  switch (kind) {
    case TFailureKind::MissingValue: return "nulo";
    case TFailureKind::Length: return "tamanho";
    case TFailureKind::Date: return "data";
    case TFailureKind::Domain: return "dominio";
  }
  // Reached only by a value outside the listed kinds; with no default label, a compiler can warn
  // when a new kind lacks a name.
  return "";
}

// A character field's stored text; any other field's value as the run's
// text conversion gives it, empty when it has none.
std::string ValueText(const TField& field) {
  if (IsCharacterField(field)) return field.AsString();
  if (field.AsVariant().IsNull()) return {};
  return TextOfValue(field);
}

}  // namespace

void TFindingRecorder::BeginPass(std::string_view tableName, std::string arquivo) {
  tabela_ = TrimRight(tableName);
  arquivo_ = std::move(arquivo);
}

// The counters are told first and the finding is built after, so the count is already made if
// building or writing the finding throws.
void TFindingRecorder::Failed(const TFieldFailure& failure) {
  counters_.Failed(failure);
  TFinding finding = RecordFinding(failure.record, tabela_, arquivo_);
  finding.campo = Trim(failure.rule.campo);
  finding.verificacao = CheckName(failure.kind);
  finding.valor = ValueText(failure.field);
  // Gives the other field's name and trimmed value, such as TIPO=2 for a field TIPO holding 2;
  // depende stays empty when the rule hangs on no other field.
  if (failure.dependsField)
    finding.depende = std::string(failure.dependsName) + "=" +
                      Trim(TextOfValue(*failure.dependsField));
  out_.Found(finding);
}

// campo stays empty because a criticism judges a combination of values. Criticism 3 on type 1,
// class 2, coverage 5 gives "critica 3" and "tipo=1;classe=2;cobertura=5".
void TFindingRecorder::CountedInCriticism(const TFailedRecord& record, int number, int32_t tipo,
                                          int32_t classe, int32_t cobertura) {
  TFinding finding = RecordFinding(record, tabela_, arquivo_);
  finding.verificacao = "critica " + std::to_string(number);
  finding.valor = "tipo=" + std::to_string(tipo) + ";classe=" + std::to_string(classe) +
                  ";cobertura=" + std::to_string(cobertura);
  out_.Found(finding);
}

void TFindingRecorder::ClaimWithoutPolicy(const TFailedRecord& claim, const std::string& arquivo) {
  TFinding finding = RecordFinding(claim, {}, arquivo);
  finding.verificacao = "sem_apolice";
  out_.Found(finding);
}

// Fills only what identifies the record; the callers set the check and whatever else applies, and
// the rest stays empty.
TFinding TFindingRecorder::RecordFinding(const TFailedRecord& record, std::string tabela,
                                         const std::string& arquivo) const {
  TFinding finding;
  finding.tabela = std::move(tabela);
  finding.arquivo = arquivo;
  finding.registro = record.RecordNumber();
  finding.apolice = TrimRight(record.Policy());
  finding.endosso = TrimRight(record.Endorsement());
  finding.item = TrimRight(record.Item());
  return finding;
}

}  // namespace kvr
