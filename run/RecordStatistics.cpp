#include "run/RecordStatistics.h"

#include "platform/ByteOrder.h"
#include "platform/Value.h"
#include "run/ReadContext.h"
#include "run/findings/FindingRecorder.h"
#include "table/dbf/DBFDataSet.h"

namespace kvr {

namespace {

// The modality (1..3) of the record's TIPO, tested against 1, then 2, then 3
// as generic values; 0 when it is none of them. An integer value equals a
// modality exactly when it is that number.
int ModalityOf(const TValue& tipo) {
  if (tipo.Type() == TVarType::Integer) {
    const int32_t value = tipo.ToInt32();
    return value >= 1 && value <= kModalityCount ? value : 0;
  }
  for (int m = 1; m <= kModalityCount; ++m)
    if (tipo.Equals(TValue::FromInt(m))) return m;
  return 0;
}

// total + amount as generic values, back to floating point (a null amount
// makes the sum null, whose conversion raises). Two doubles add as doubles,
// so a double amount, the usual case, is added directly.
double AddGeneric(double total, const TValue& amount) {
  if (amount.Type() == TVarType::Double) return total + amount.ToDouble();
  return (TValue::FromDouble(total) + amount).ToDouble();
}

// The field's AsInteger, given its variant: for an integer field the same
// number, or 0 where the variant is null (no value); other kinds ask the
// field.
int32_t AsIntegerOf(const TField& field, const TValue& variant) {
  if (field.DataType() != ftInteger) return field.AsInteger();
  return variant.IsNull() ? 0 : variant.ToInt32();
}

// The field's value as the OUTROS count reads it (kept in value for the
// criticisms), compared with the field's OUTROS code.
bool IsOtherCode(const TField& field, TValue& value, int32_t other) {
  return ReadingField(field, [&] {
    value = field.AsVariant();
    return AsIntegerOf(field, value) == other;
  });
}

// A code as the criticisms read it: the field's variant as an integer.
int32_t CodeOf(const TField& field, const TValue& value) {
  return ReadingField(field, [&] { return value.ToInt32(); });
}

// The field's AsString equals the text; a character field's bytes compared
// where they lie.
bool AsStringIs(const TField& field, std::string_view text) {
  return field.DataType() == ftString ? field.TextView() == text : field.AsString() == text;
}

// Texts compared byte by byte, unsigned, a prefix first. Two texts of eight
// bytes (dates written YYYYMMDD) compare as their big-endian words.
int CompareBytes(std::string_view a, std::string_view b) {
  if (a.size() != 8 || b.size() != 8) return a.compare(b);
  const uint64_t x = ReadBE64(a.data()), y = ReadBE64(b.data());
  return (x > y) - (x < y);
}

}  // namespace

TRecordStatistics::TRecordStatistics(TSmartDBF& data, TRunState& state, bool risks,
                                     TFindingRecorder* findings)
    : data_(data), state_(state), risks_(risks), findings_(findings) {
  if (findings_) record_.emplace(data);
}

TField& TRecordStatistics::Field(TField*& cache, const char* name) {
  if (!cache) cache = &data_.FieldByName(name);
  return *cache;
}

// TIPO's value, read at its first use in the record (where its field is
// first looked up) and kept for the record's other uses.
const TValue& TRecordStatistics::Tipo() {
  if (!tipoRead_) {
    TField& tipo = Field(tipo_, "TIPO");
    tipoValue_ = ReadingField(tipo, [&] { return tipo.AsVariant(); });
    tipoRead_ = true;
  }
  return tipoValue_;
}

int32_t TRecordStatistics::TipoCode() {
  const TValue& tipo = Tipo();
  return CodeOf(*tipo_, tipo);
}

// The record's modality (1..3), 0 when its TIPO is none of them.
int TRecordStatistics::Modality() {
  const TValue& tipo = Tipo();
  return ReadingField(*tipo_, [&] { return ModalityOf(tipo); });
}

void TRecordStatistics::AddRecord() {
  tipoRead_ = false;
  if (risks_)
    AddRisk();
  else
    AddClaim();
}

// Both bounds inclusive, compared as generic values (texts byte by byte).
bool TRecordStatistics::InPeriod(TField& date) {
  if (date.IsNull()) return false;
  if (date.DataType() == ftString) {  // the same comparison without a generic value
    const std::string_view text = date.TextView();
    return CompareBytes(text, state_.periodStart) >= 0 && CompareBytes(text, state_.periodEnd) <= 0;
  }
  return ReadingField(date, [&] {
    const TValue value = date.AsVariant();
    return value.Compare(TValue::FromString(state_.periodStart)) >= 0 &&
           value.Compare(TValue::FromString(state_.periodEnd)) <= 0;
  });
}

// With codes kept for the record's bytes, TIPO, Classe and Cobertura are not
// read; otherwise they are read in the order below (which decides the
// error of a record with more than one fault) and their codes kept once
// all are read without an error. AddClaim does the same in its own order.
void TRecordStatistics::AddRisk() {
  TCodesOfRecord record = KeptCodes();
  TRecordCodes& codes = record.codes;
  if (InPeriod(Field(date_, "INICIO_VIG"))) {
    const int modality = record.kept ? codes.modality : Modality();
    double& total = state_.premiumTotals[modality];
    if (modality != 0) {
      TField& premio = Field(amount_, "PREMIO");
      ReadingField(premio, [&] {
        total = modality == 1 ? total + premio.AsFloat() : AddGeneric(total, premio.AsVariant());
      });
    }
  }
  CountOthers(codes, record.kept);
  if (AsStringIs(Field(tipoFranq_, "Tipo_Franq"), "5")) ++state_.otherDeductibleCount;
  Finish(record, {TCode::Cobertura, TCode::Classe, TCode::Tipo}, &TCoverageCriticisms::CountRiskCriticisms);
}

void TRecordStatistics::AddClaim() {
  TCodesOfRecord record = KeptCodes();
  TRecordCodes& codes = record.codes;
  if (InPeriod(Field(date_, "D_AVISO"))) {
    const int modality = record.kept ? codes.modality : Modality();
    if (modality != 0) {
      TField& indeniz = Field(amount_, "INDENIZ");
      double& total = state_.claimTotals[modality];
      ReadingField(indeniz, [&] { total = AddGeneric(total, indeniz.AsVariant()); });
    }
  }
  CountOthers(codes, record.kept);
  Finish(record, {TCode::Tipo, TCode::Classe, TCode::Cobertura}, &TCoverageCriticisms::CountClaimCriticisms);
}

// The preamble of both kinds of record: the codes kept for the record's
// bytes, when there are. It and the tail are inlined into both kinds:
// every record passes here, and for a record whose codes are kept a call
// would cost about as much as the work.
[[gnu::always_inline]] inline TRecordStatistics::TCodesOfRecord TRecordStatistics::KeptCodes() {
  TCodesOfRecord record;
  record.keyed = KeyOfCodes(record.key);
  if (const TRecordCodes* kept = record.keyed ? codes_.Find(record.key) : nullptr) {
    record.codes = *kept;
    record.kept = true;
  }
  return record;
}

// The tail of both: unless kept, the three codes read in the kind's order
// (which decides the error a record with more than one bad code raises) and
// kept for the record's bytes; then the record counted in its criticism.
[[gnu::always_inline]] inline void TRecordStatistics::Finish(TCodesOfRecord& record,
                                                             const std::array<TCode, 3>& order,
                                                             TCountCriticisms countCriticisms) {
  TRecordCodes& codes = record.codes;
  if (!record.kept) {
    for (const TCode code : order) {
      switch (code) {
        case TCode::Tipo: codes.tipo = TipoCode(); break;
        case TCode::Classe: codes.classe = CodeOf(*classe_, classeValue_); break;
        case TCode::Cobertura: codes.cobertura = CodeOf(*cobertura_, coberturaValue_); break;
      }
    }
    codes.modality = Modality();
    if (record.keyed) codes_.Keep(record.key, codes);
  }
  const int criticism = (state_.criticisms.*countCriticisms)(codes.tipo, codes.classe, codes.cobertura);
  if (findings_ && criticism != 0)
    findings_->CountedInCriticism(*record_, criticism, codes.tipo, codes.classe, codes.cobertura);
}

// Unless kept, Classe and Cobertura are read once for the record: the OUTROS
// counts take them as AsInteger gives them, the criticisms later as variants.
void TRecordStatistics::CountOthers(TRecordCodes& codes, bool kept) {
  if (!kept) {
    codes.otherClass = IsOtherCode(Field(classe_, "Classe"), classeValue_, 99);
    codes.otherCoverage = IsOtherCode(Field(cobertura_, "Cobertura"), coberturaValue_, 9999);
  }
  state_.otherClassCount += codes.otherClass;
  state_.otherCoverageCount += codes.otherCoverage;
}

// The key of the record's codes: the bytes of TIPO, Classe and Cobertura.
// None before the three fields are known (the first record looks them up)
// or when their bytes do not fit.
bool TRecordStatistics::KeyOfCodes(uint64_t& key) {
  if (!tipo_ || !classe_ || !cobertura_) return false;
  if (!codeBytes_) {
    codeBytes_ = {tipo_->Bytes(), classe_->Bytes(), cobertura_->Bytes()};
    const auto& [tipo, classe, cobertura] = *codeBytes_;
    codesKeyed_ = tipo.Width() + classe.Width() + cobertura.Width() <= kWordBytes;
  }
  const auto& [tipo, classe, cobertura] = *codeBytes_;
  if (!codesKeyed_ || !tipo.HasRecord()) return false;
  key = TKeyOfBytes().Add(tipo.Current()).Add(classe.Current()).Add(cobertura.Current()).Key();
  return true;
}

}  // namespace kvr
