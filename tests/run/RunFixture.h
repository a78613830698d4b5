#pragma once
// Fixtures of the run's tests: a host with a fixed clock that collects the
// log, the progress positions and record counts, and the modal messages,
// and writers of the
// catalogue, reference and data files in a temporary program folder.
#include <string>
#include <vector>

#include "platform/Host.h"
#include "tests/support/ExampleDbf.h"
#include "tests/support/TempDir.h"

namespace kvr::test {

class TFakeHost : public THost {
 public:
  explicit TFakeHost(std::string folder) : folder_(std::move(folder)) {}
  TResultLog& Log() override { return log; }
  void SetProgress(int position) override { progress.push_back(position); }
  void ShowRecordProgress(TPhase phase, uint64_t done, uint64_t total) override {
    records.push_back({phase, done, total});
  }
  void ShowMessage(const std::string& text) override { messages.push_back(text); }
  std::string ProgramFolder() override { return folder_; }
  TDateTime Now() override { return now; }

  TResultLog log;
  std::vector<int> progress;
  struct TRecords {
    TPhase phase;
    uint64_t done, total;
    bool operator==(const TRecords&) const = default;
  };
  std::vector<TRecords> records;
  std::vector<std::string> messages;
  TDateTime now = EncodeDateTime(2024, 3, 15, 10, 20, 30);

 private:
  std::string folder_;
};

// The risks table "RISCOS" and the claims table "SINISTROS" of the tests,
// with the rules of their fields (positions in order), and data files that
// agree with them.
std::vector<TDbfFieldSpec> RiskFields();
std::vector<TDbfFieldSpec> ClaimFields();
// RulesFor both tables: RISCOS then SINISTROS.
std::vector<TRuleSpec> StandardRules();

// Sets a DBF file's date of last update (header bytes 1..3).
void SetUpdateDate(const std::string& path, int year, int month, int day);

class TRunFolder {
 public:
  TRunFolder();
  const std::string& Folder() const { return folder_; }  // with a trailing '/'
  std::string Path(const std::string& name) const { return dir_.Path(name); }

  void WriteRules(const std::vector<TRuleSpec>& rules) const;
  void WriteDomains(const std::vector<TDomainSpec>& domains) const;
  void WriteReference(const std::vector<TReferenceSpec>& rows) const;
  void WriteCatalogue(const std::vector<TRuleSpec>& rules,
                      const std::vector<TDomainSpec>& domains = {}) const;
  // A data file of the fields and records (values as DbfLayout formats them).
  std::string WriteData(const std::string& name, const std::vector<TDbfFieldSpec>& fields,
                        const std::vector<std::vector<std::string>>& records) const;

 private:
  TTempDir dir_;
  std::string folder_;
};

// A risks record of RiskFields(): cod_seg, apolice, item, tipo, classe,
// cobertura, inicio_vig, premio, tipo_franq (endosso "000001", uf "SP").
std::vector<std::string> RiskRecord(const std::string& codSeg, const std::string& apolice,
                                    const std::string& item, const std::string& tipo,
                                    const std::string& classe, const std::string& cobertura,
                                    const std::string& inicioVig, const std::string& premio,
                                    const std::string& tipoFranq = "1");
// A claims record of ClaimFields(): the same with d_aviso and indeniz.
std::vector<std::string> ClaimRecord(const std::string& codSeg, const std::string& apolice,
                                     const std::string& item, const std::string& tipo,
                                     const std::string& classe, const std::string& cobertura,
                                     const std::string& dAviso, const std::string& indeniz);

// The log as one text, a line per "\n", with the dates of the opening and
// closing lines replaced by "<time>".
std::string MaskedLog(const TResultLog& log);

}  // namespace kvr::test
