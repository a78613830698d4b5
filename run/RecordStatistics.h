#pragma once
// The statistics every record of an accepted data file feeds: the in-period
// sums per modality (PREMIO of the risks file by INICIO_VIG, INDENIZ of the
// claims file by D_AVISO), the OUTROS counts (Classe 99, Cobertura 9999,
// Tipo_Franq "5" for risks only) and the 18 coverage criticisms. Fields are
// found by name once per file; a data file that lacks one raises the table
// engine's "Field '%s' not found" at its first record.
#include <array>
#include <optional>
#include <string>

#include "platform/Value.h"
#include "run/FieldBytesKey.h"
#include "run/RunState.h"
#include "run/VerdictCache.h"
#include "run/findings/FieldFailureSink.h"
#include "table/dbf/DBFFieldBytes.h"

namespace kvr {

class TField;
class TFindingRecorder;
class TSmartDBF;

class TRecordStatistics {
 public:
  // risks: the statistics of the risks file, else those of the claims file.
  // With a recorder, every record counted in a criticism is a finding.
  TRecordStatistics(TSmartDBF& data, TRunState& state, bool risks,
                    TFindingRecorder* findings = nullptr);
  // Adds the current record. Conversions that fail raise and end the run.
  void AddRecord();

 private:
  TField& Field(TField*& cache, const char* name);
  const TValue& Tipo();
  int32_t TipoCode();
  int Modality();
  bool InPeriod(TField& date);
  void AddRisk();
  void AddClaim();
  // TIPO, Classe and Cobertura as the criticisms read them, and what the
  // modality and the OUTROS counts make of them: a function of the three
  // fields' bytes, so kept by them.
  struct TRecordCodes {
    int32_t tipo = 0, classe = 0, cobertura = 0;
    int modality = 0;
    bool otherClass = false, otherCoverage = false;
  };
  // The record's codes, as kept for its bytes (kept) or still to be read.
  struct TCodesOfRecord {
    TRecordCodes codes;
    uint64_t key = 0;
    bool keyed = false, kept = false;
  };
  enum class TCode { Tipo, Classe, Cobertura };
  using TCountCriticisms = int (TCoverageCriticisms::*)(int32_t tipo, int32_t classe, int32_t cobertura);
  TCodesOfRecord KeptCodes();
  void CountOthers(TRecordCodes& codes, bool kept);
  void Finish(TCodesOfRecord& record, const std::array<TCode, 3>& order, TCountCriticisms countCriticisms);
  bool KeyOfCodes(uint64_t& key);

  TSmartDBF& data_;
  TRunState& state_;
  bool risks_;
  TFindingRecorder* findings_;
  std::optional<TFailedRecord> record_;  // with a recorder
  TField* date_ = nullptr;    // INICIO_VIG or D_AVISO
  TField* tipo_ = nullptr;
  TField* amount_ = nullptr;  // PREMIO or INDENIZ
  TField* classe_ = nullptr;
  TField* cobertura_ = nullptr;
  TField* tipoFranq_ = nullptr;
  TValue tipoValue_;  // TIPO of the current record, once tipoRead_
  TValue classeValue_, coberturaValue_;  // of the current record, read by CountOthers
  // Every combination of the three codes a file uses: a few hundred.
  TVerdictCache<TRecordCodes> codes_{11};
  // Where TIPO, Classe and Cobertura lie, once the three are found, and
  // whether their bytes fit a key.
  std::optional<std::array<TFieldBytes, 3>> codeBytes_;
  bool codesKeyed_ = false;
  bool tipoRead_ = false;
};

}  // namespace kvr
