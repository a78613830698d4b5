#pragma once
// The result log a run must produce, written line by line from the report's
// layout rules: `Pad`, the 80-character rule line, the four number formats
// and the fixed texts (Windows-1252 bytes). Independent of the run's own
// formatting code, so the two can be compared.
//
// The two timestamps are written as kTimestamp; the comparison masks the
// run's real ones the same way.
#include <array>
#include <string>
#include <vector>

namespace kvr::test {

inline constexpr const char* kTimestamp = "<timestamp>";

// A locale the child runs under and the separators it must use.
struct TAuditLocale {
  const char* name;  // LC_ALL value
  char decimal;
  char thousands;
};

// One row of a file's error table.
struct TFieldErrors {
  std::string campo;  // trimmed, as printed
  int erroNulo = 0;
  int erroDom = 0;
};

// Everything a per-file report shows.
struct TFileBlock {
  bool risks = true;
  std::string companyCode, companyName;  // untrimmed
  std::string path;                      // as typed
  std::string tableName;                 // untrimmed, as held in the table list
  int recordCount = 0;
  std::vector<TFieldErrors> fields;
  int otherClass = 0, otherCoverage = 0, otherDeductible = 0;
  std::array<double, 3> reference{};  // QDL values per modality
  std::array<double, 3> file{};       // totals of the file per modality
  std::array<int, 18> criticisms{};   // counts of criticisms 1..18
  int criticismBase = 0;              // riskRecordCount or claimRecordCount
};

class TExpectedLog {
 public:
  explicit TExpectedLog(TAuditLocale locale) : locale_(locale) {}

  static std::string Pad(const std::string& text, size_t width);
  static std::string RuleLine() { return std::string(80, '='); }

  std::string Integer(long long value) const { return std::to_string(value); }
  std::string Amount(long double value) const;
  std::string Percent2(long double value) const;
  std::string PercentFixed(long double value) const;

  void Opening();
  void Add(std::string line) { lines_.push_back(std::move(line)); }
  void StructureError(const std::string& tableName);
  void OtherCompany(const std::string& tableName);
  void FileBlock(const TFileBlock& block);
  // Notices of step 8 for the files whose record count is 0.
  void EmptyNotices(bool risksEmpty, bool claimsEmpty);
  void Closing();

  const std::vector<std::string>& Lines() const { return lines_; }
  const TAuditLocale& Locale() const { return locale_; }

 private:
  void ErrorTable(const TFileBlock& block);
  void Comparison(const TFileBlock& block);
  void Criticisms(const TFileBlock& block);
  void Observations(bool risks);

  TAuditLocale locale_;
  std::vector<std::string> lines_;
};

// The 18 criticism labels, index 0 for criticism 1.
extern const std::array<const char*, 18> kCriticismLabels;

// Windows-1252 (here: Latin-1) bytes as UTF-8, for standard error.
std::string Latin1ToUtf8(const std::string& text);

}  // namespace kvr::test
