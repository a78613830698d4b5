/*
 * Takes each failure event through the same steps: count it, ask whether a whole finding is
 * wanted, and only then build the finding and hand it to the tally's samples and the sink.
 * BeginPass sets the table and file names that later findings carry. A finding's texts are views
 * into this object's strings, the record or literals, so a finding must be used up before the next
 * event overwrites them.
 */
#include "run/findings/FindingRecorder.h"

#include <array>
#include <charconv>

#include "platform/Trim.h"
#include "run/CoverageCriticism.h"
#include "run/RuleCatalogue.h"
#include "run/ValueRules.h"
#include "table/dbf/DBFDataSet.h"

namespace kvr {

namespace {

std::string_view CheckName(TFailureKind kind) {
  switch (kind) {
    case TFailureKind::MissingValue: return "nulo";
    case TFailureKind::Length: return "tamanho";
    case TFailureKind::Date: return "data";
    case TFailureKind::Domain: return "dominio";
  }
  return "";
}

// The empty first entry lets a criticism's number, from 1, serve as the index directly.
constexpr std::array<std::string_view, kCoverageCriticismCount + 1> kCriticismChecks = {
    "",           "critica 1",  "critica 2",  "critica 3",  "critica 4",  "critica 5",
    "critica 6",  "critica 7",  "critica 8",  "critica 9",  "critica 10", "critica 11",
    "critica 12", "critica 13", "critica 14", "critica 15", "critica 16", "critica 17",
    "critica 18"};

// A character field's stored text; any other field's value as the run's
// text conversion gives it (made in scratch), empty when it has none.
std::string_view ValueText(const TField& field, std::string& scratch) {
  if (!IsCharacterField(field) && field.AsVariant().IsNull()) return {};
  return TextOfValue(field, scratch);
}


}  // namespace

void TFindingRecorder::BeginPass(std::string_view tableName, std::string arquivo, bool risks) {
  tabela_ = std::string(TrimRightView(tableName));
  arquivo_ = std::move(arquivo);
  // Kept apart from tabela_ because claims without policy may be reported after a later pass has
  // replaced that name.
  if (!risks) claimsTabela_ = tabela_;
  if (tally_) tally_->BeginPass(risks);
}

void TFindingRecorder::Failed(const TFieldFailure& failure) {
  // Counted before the early return below, so the report's counters do not depend on whether a
  // finding is made.
  counters_.Failed(failure);
  TValueTally::TLine* line = tally_ ? &tally_->RuleLine(&failure.rule) : nullptr;
  // Read before Wanted is asked because the tally counts the value of every failure, even one that
  // yields no finding.
  const std::string_view valor = ValueText(failure.field, valor_);
  if (line) tally_->CountValue(*line, valor);
  if (!Wanted(line)) return;
  TFinding finding = RecordFinding(failure.record, tabela_, arquivo_);
  // The trimmed name is stored in a member because the finding keeps only a view of it.
  campo_ = Trim(failure.rule.campo);
  finding.campo = campo_;
  finding.verificacao = CheckName(failure.kind);
  finding.valor = valor;
  if (failure.dependsField) {
    std::string text;
    depende_.assign(failure.dependsName);
    depende_ += '=';
    // The text may be a view into the local scratch, so it is copied into depende_ before that
    // goes out of scope. A field TIPO holding 1 gives TIPO=1.
    depende_ += TrimView(TextOfValue(*failure.dependsField, text));
    finding.depende = depende_;
  }
  // Made last, as the sentence is built from the campo, valor and depende set above.
  finding.mensagem = MessageOf(failure, finding);
  Hand(finding, line);
}

void TFindingRecorder::CountedInCriticism(const TFailedRecord& record, int number, int32_t tipo,
                                          int32_t classe, int32_t cobertura) {
  TValueTally::TLine* line = tally_ ? &tally_->CriticismLine(number) : nullptr;
  if (line) tally_->CountCodes(*line, tipo, classe, cobertura);
  if (!Wanted(line)) return;
  TFinding finding = RecordFinding(record, tabela_, arquivo_);
  finding.verificacao = kCriticismChecks[static_cast<size_t>(number)];
  finding.critica = number;
  finding.tipo = tipo, finding.classe = classe, finding.cobertura = cobertura;
  // Spelling is skipped only when the sink does it itself and the tally line wants no sample,
  // since a sample needs valor and mensagem filled in.
  if (!outSpellsCriticisms_ || (line && line->WantsSample())) criticismTexts_.Spell(finding);
  Hand(finding, line);
}

void TFindingRecorder::ClaimWithoutPolicy(const TFailedRecord& claim, const std::string& arquivo) {
  TValueTally::TLine* line = tally_ ? &tally_->ClaimsLine() : nullptr;
  if (line) TValueTally::CountClaim(*line);
  if (!Wanted(line)) return;
  // Uses the claims table's name, not that of the current pass, and the caller's file name for the
  // same reason.
  TFinding finding = RecordFinding(claim, claimsTabela_, arquivo);
  finding.verificacao = "sem_apolice";
  finding.mensagem = TFindingMessage::ClaimWithoutPolicy();
  Hand(finding, line);
}

void TFindingRecorder::Hand(const TFinding& finding, TValueTally::TLine* line) {
  // Sampled before the sink is called, so a sink that raises an exception does not cost the tally
  // its sample.
  if (line) TValueTally::Sample(*line, finding);
  if (out_) out_->Found(finding);
}

std::string_view TFindingRecorder::MessageOf(const TFieldFailure& failure, const TFinding& finding) {
  switch (failure.kind) {
    case TFailureKind::MissingValue: return message_.MissingValue(finding.campo);
    case TFailureKind::Length:
      // A rule without a tamanho is shown as expecting 0.
      return message_.Length(finding.campo, finding.valor, failure.rule.tamanho.value_or(0));
    case TFailureKind::Date: return message_.Date(finding.campo, finding.valor);
    case TFailureKind::Domain: return message_.Domain(finding.campo, finding.valor, finding.depende);
  }
  return {};
}

// The names passed in are not copied, so the strings behind them must live until the finding has
// been handed over.
TFinding TFindingRecorder::RecordFinding(const TFailedRecord& record, std::string_view tabela,
                                         std::string_view arquivo) const {
  // Every member named: so the finding is made in place, not first
  // cleared whole as one made member by member is.
  return {.tabela = tabela,
          .arquivo = arquivo,
          .registro = record.RecordNumber(),
          .apolice = TrimRightView(record.Policy()),
          .endosso = TrimRightView(record.Endorsement()),
          .item = TrimRightView(record.Item()),
          .campo = {},
          .verificacao = {},
          .valor = {},
          .depende = {},
          .mensagem = {},
          .critica = 0,
          .tipo = 0,
          .classe = 0,
          .cobertura = 0};
}

}  // namespace kvr
