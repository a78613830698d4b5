#pragma once
// Everything a run reports, as data rather than formatted text: what the
// batch front end writes as the JSON report and judges for pipelines
// (Verdict.h). The run fills it as it goes when given one; texts
// are Windows-1252, numbers as the log prints them (shares and differences
// rounded to two decimals as the report rounds them; amounts rounded to the
// decimals of the field they come from).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/DateTime.h"
#include "platform/Exception.h"
#include "platform/SameFile.h"
#include "run/findings/FieldFailureSink.h"

namespace kvr {

// The version of the report's data as the JSON report states it
// (versao_esquema): raised whenever a field is added, removed or changes
// meaning. A report without the field is version 1; 2 versioned and tidied
// it (amounts, names, dates), added the failing values and the comparison
// with an earlier report, and began to carry the verdict; 3 fixed the
// verdict's fields and their meaning (situacao, falhas, codigos, execucao,
// contagens_parciais); 4 added the hints (dica).
inline constexpr int kReportSchemaVersion = 4;

// One of a line's failing values and the number of its findings.
struct TValueCount {
  std::string value;
  int64_t count = 0;
};

// One of a line's first findings, as the findings file gives it.
struct TFindingSample {
  uint32_t registro = 0;
  std::string apolice, endosso, item, valor;
  std::string mensagem;  // what failed, in one sentence
};

// What a line's failures were, made when the run counts values
// (TRunOutputs::countValues) and the line has findings.
struct TDrillDownReport {
  // The most frequent failing values, at most kTopValues, most frequent
  // first and equal counts by the value's bytes. Empty when the line's
  // values are not counted (the claims without policy) or did not fit.
  std::vector<TValueCount> topValues;
  bool counted = true;          // false: samples only
  bool tooManyValues = false;   // the distinct values did not fit the line's share
  std::vector<TFindingSample> samples;  // the first kSampleCount findings, in order

  static constexpr size_t kTopValues = 10;
  static constexpr size_t kSampleCount = 20;
};

// The figures of an earlier delivery's report beside this run's
// (--compare-with), for the lines present in both.
struct TPreviousRuleLine {
  int64_t erroNulo = 0, erroDom = 0;
};
struct TPreviousTotals {
  double valorQdl = 0, valorArquivo = 0;
};

struct TRuleLineReport {
  std::string campo;  // trimmed, as the report's Campo column
  int32_t erroNulo = 0, erroDom = 0;
  double percentNulo = 0, percentDom = 0;
  std::optional<TDrillDownReport> values;
  std::optional<TPreviousRuleLine> previous;
  std::size_t logLine = 0;  // the line's index in the result log
};


struct TComparisonReport {
  std::string modalidade;
  double valorQdl = 0, valorArquivo = 0;
  std::optional<double> diferenca;  // none where the report prints "div por zero"
  std::optional<TPreviousTotals> previous;
};

struct TCriticismReport {
  std::string label;
  int32_t count = 0;
  double percent = 0;
  std::optional<TDrillDownReport> values;  // the tipo, classe, cobertura combinations
  std::optional<int64_t> previous;
  std::size_t logLine = 0;  // the index of the line "Crítica N - ..." in the result log
};

// The block of an accepted file with records.
struct TFileBlockReport {
  std::vector<TRuleLineReport> rules;
  int32_t otherClassCount = 0, otherCoverageCount = 0;
  std::optional<int32_t> otherDeductibleCount;  // none for the claims file
  std::vector<TComparisonReport> comparison;    // modalities 1..3
  std::vector<TCriticismReport> criticisms;     // 1..18
};

// A file the run read, as its header describes it.
struct TInputFileReport {
  std::string path;  // the file system's name
  int64_t size = 0;
  int updateYear = 0, updateMonth = 0, updateDay = 0;  // from the header
};

// The catalogue's files, each as far as the run read it.
struct TCatalogueReport {
  std::optional<TInputFileReport> tabelas, anexos;
  std::optional<TInputFileReport> reference;  // DadosQdl.DBF
  // The files read, in the order tabelas, anexos, DadosQdl.
  std::vector<const TInputFileReport*> Files() const;
};

// What a pass refused part-way (a record of another insurer) counted before
// the refusal: its log has no block, and its findings rows are these.
struct TPartialCountsReport {
  struct TRule {
    std::string campo;  // trimmed
    int32_t erroNulo = 0, erroDom = 0;
  };
  std::vector<TRule> rules;
  // How much each criticism's counter grew during the pass (1..18; the
  // counters run over the whole run).
  std::vector<int32_t> criticisms;
};

// One pass over a data file: a table of the catalogue whose box is not blank.
struct TPassReport {
  std::string tabela;  // as the table list holds it, trailing blanks removed
  int32_t ordem = 0;
  bool risks = false;
  std::string arquivo;  // as typed
  std::string path;     // the file system's name
  std::optional<TFileIdentity> identity;  // the file's device and inode as the pass opened it
  int64_t fileSize = 0;
  int versionByte = 0;
  int updateYear = 0, updateMonth = 0, updateDay = 0;  // from the header
  uint32_t fileRecords = 0;  // deleted records included
  uint32_t statedRecords = 0;  // what the header says it holds (bytes 4..7)
  int32_t recordCount = 0;   // Total de Registros
  bool structureOk = false;
  bool accepted = false;     // the report block was written
  std::vector<std::string> errorLines;  // the structure or company error line
  // When the structure failed: the table (name trimmed) of the catalogue
  // whose structure the file has instead, if any.
  std::string structureOfTable;
  // When a record named another insurer: its code (trimmed).
  std::string otherInsurerCode;
  int64_t invalidDates = 0;  // invalid-date messages of the pass
  std::optional<TFileBlockReport> block;  // accepted with at least one record
  std::optional<int64_t> previousRecordCount;  // the earlier pass of this table
  std::optional<TPartialCountsReport> partialCounts;  // refused after reading records
};

struct TClaimsSummaryReport {
  int32_t missing = 0, claims = 0;
  double percent = 0;
  std::optional<TDrillDownReport> values;  // samples only
  std::optional<int64_t> previous;         // the earlier claims without policy
  std::size_t firstLine = 0;  // the result log's index of the first claim listed, one line each
};

// How this delivery stands to an earlier one (--compare-with).
struct TDeliveryComparison {
  std::string file;  // the earlier report as the user named it
  int version = 1;   // its versao_esquema
  std::string start;  // its inicio, as written
  std::string companyCode;  // the earlier insurer, trimmed
  bool sameInsurer = true;  // compared by code, trimmed
  // The earlier period's end plus one day is this period's start; none
  // when either bound is no date.
  std::optional<bool> periodFollows;
  std::string previousPeriodEnd;
  // Rule lines (TABELA.CAMPO) and tables only one of the two reports has.
  std::vector<std::string> onlyHere, onlyThere;
};

struct TRunReport {
  TDateTime start = 0, end = 0;  // end stays 0 when the run ends by an error
  std::string periodLine;
  std::string companyCode;
  std::string companyName;             // trailing blanks removed
  std::string periodStart, periodEnd;  // inivig, fimvig of the reference row, trimmed
  TCatalogueReport catalogue;
  // Whether the reference look-up found the insurer's row; none when no
  // insurer code was read.
  std::optional<bool> insurerInReference;
  std::vector<TPassReport> passes;
  std::optional<TClaimsSummaryReport> claimsWithoutPolicy;  // when the stage ran
  int64_t fieldFailures = 0;  // failed field checks of every pass
  TFailureCounts failuresByKind{};  // the same, per kind of check
  std::optional<TDeliveryComparison> comparison;  // --compare-with
};

// A header's date as YYYY-MM-DD; empty when it is no calendar date.
std::string IsoDateText(int year, int month, int day);

// The findings file of a run, when one was written.
struct TFindingsFacts {
  std::string file;  // as the user named it; empty: none written
  int64_t count = 0;
  bool complete = true;  // false when the run ended by an error
};

// The error that ended a run: its text as the error box shows it and, where
// known, where it arose (`where` as the line before the error says it).
struct TRunError {
  std::string message;
  std::optional<std::string> file, field;
  std::optional<std::string> reason;  // the operating system's, in Portuguese
  std::optional<int64_t> record;
  std::string where;

  // The error as the reports give it.
  static TRunError Of(const Exception& error);
};

}  // namespace kvr
