#pragma once
// The audit's standard program folder and data files, with the reports they
// must give. The catalogue holds a risks table RISCOS (number 1) and a claims
// table SINISTROS (number 2), rows of another line of business and anexos
// rows that match no rule; the reference file holds the insurer 00123 between
// another insurer and a later duplicate of its own code.
//
// Analysis period of 00123: " 20210101 " (stored with blanks) to 20211231.
// Reference premiums 1000000 / 800 / 0, reference claims 500 / 0 / 2000.
#include <string>
#include <vector>

#include "tests/audit/AuditFixture.h"

namespace kvr::test {

inline const std::string kCompanyCode = "00123";
// Names as the table list holds them: cut or padded by tabelas.dbf's
// TABELA column (12 characters wide unless a case says otherwise).
inline const std::string kRisksTable = "RISCOS      ";
inline const std::string kClaimsTable = "SINISTROS   ";

// `text` followed by blanks up to `width`.
std::string Blanked(const std::string& text, size_t width);
// The insurer's name as stored in DadosQdl.DBF's 30-character EMPRESA.
std::string CompanyName();

// The field lists of the standard risks and claims files.
std::vector<TDbfFieldSpec> StandardRiskFields();
std::vector<TDbfFieldSpec> StandardClaimFields();

std::vector<TRuleSpec> StandardRiskRules();
std::vector<TRuleSpec> StandardClaimRules(const std::string& tabela = "SINISTROS");
std::vector<TDomainSpec> StandardDomains();
std::vector<TReferenceSpec> StandardReference();
// tabelas.dbf (with the rows of other lines of business), anexos.dbf and
// DadosQdl.DBF in the program folder `dir`.
void WriteStandardProgramFolder(const TTempDir& dir);

// 14 risks records (and a deleted one after them) and their report; the dates of the two records whose
// INICIO_VIG is no calendar date, in file order.
std::vector<TDataRecord> StandardRiskRecords();
TFileBlock StandardRiskBlock(const std::string& path);
std::vector<std::string> StandardRiskDateMessages();

// 5 claims records (after a deleted one) and their report against the table `tableName`.
std::vector<TDataRecord> StandardClaimRecords();
TFileBlock StandardClaimBlock(const std::string& path, const std::string& tableName = kClaimsTable);

}  // namespace kvr::test
