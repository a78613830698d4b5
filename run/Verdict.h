#pragma once
// The verdict on a delivery, for programs that act on it without reading
// Portuguese: one situation, the codes of what the run met (each with the
// file it concerns and the text the log or the error box gave), and the
// fault totals per kind. It is decided from the report's data and from the
// cause, file role and system reason an error carries (ErrorContext.h),
// never by matching a message text. A code keeps its meaning once released;
// a new condition gets a new code.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ErrorContext.h"
#include "run/RunReport.h"

namespace kvr {

// Worst last: a verdict is the worst situation of its codes.
enum class TSituation { Approved, WithFaults, Rejected, Error };
const char* SituationName(TSituation situation);  // "aprovado", "com_falhas", ...

struct TVerdictCode {
  std::string code;                 // e.g. "ARQUIVO_TRUNCADO"
  TSituation situation = TSituation::Error;
  std::string file;                 // the file it concerns as the run named it; empty: none
  std::optional<std::string> text;  // Windows-1252, byte for byte as shown; none: no text shown
  // ARQUIVO_TRUNCADO: the records the header states and the whole records held.
  std::optional<uint32_t> statedRecords, heldRecords;
  std::vector<std::string> modalities;  // DIFERENCA_ACIMA_DO_LIMITE: those beyond the limit
};

// What the caller asked to be judged beyond the fixed rules.
struct TVerdictRules {
  // Flag a modality whose file total differs from the reference by more
  // than this many percent of the reference.
  std::optional<double> differenceLimit;
  // The insurer code the delivery must carry (compared trimmed, as text).
  std::optional<std::string> expectedInsurer;
};

// How a run that ended by an error ended.
struct TRunFailure {
  std::string boxText;  // the error box's text
  TErrorContext context;
};

struct TVerdict {
  TSituation situation = TSituation::Approved;
  std::vector<TVerdictCode> codes;  // in the order the run met them
  // Totals per kind: nulo, tamanho, data, dominio, sem_apolice, then one
  // entry per code met (how often it was met).
  std::vector<std::pair<std::string, int64_t>> faults;
};

// failure: the run's error, none when it completed.
TVerdict JudgeRun(const TRunReport& report, const TVerdictRules& rules,
                  const std::optional<TRunFailure>& failure);

// The code of an error that ended a run, and the situation it stands for.
TVerdictCode CodeOfError(const TRunFailure& failure);

}  // namespace kvr
