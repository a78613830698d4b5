/*
 * Writes a matching set of example DBF files: the rules, the domains, the risks, the claims and
 * the reference totals. One list of TFieldRule gives both the columns of a data file and its
 * catalogue rows, so the two agree. Risks and claims are tied together by PolicyOf, which computes
 * a policy from a record number instead of keeping it. Both writers add up amounts for each TIPO
 * as they go, and the reference file is made from those sums, so it must be written last.
 */
#include "examples/ExampleData.h"

#include <array>
#include <cstdio>
#include <string_view>
#include <utility>
#include <vector>

#include "examples/CatalogueSpecs.h"
#include "examples/DbfWriter.h"

namespace kvr::examples {

namespace {

// The views point into values, which outlives the call; Append formats them before it returns.
void AppendValues(TDbfWriter& out, const std::vector<std::string>& values) {
  out.Append({values.begin(), values.end()});
}

constexpr const char* kCompany = "05118";
constexpr const char* kRisks = "RISCOS";
constexpr const char* kClaims = "SINISTROS";

// A small deterministic generator, so every run writes the same bytes.
class TRandom {
 public:
  // Each writer that uses the default seed starts the same sequence. Every draw moves the state
  // on, so adding, dropping or reordering a draw changes all the values drawn after it.
  explicit TRandom(uint64_t seed = 20210101) : state_(seed) {}
  uint32_t Next() {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    // Keeps the upper 31 bits, as the low bits of such a generator repeat after short periods.
    // Results run from 0 to 2^31 - 1.
    return static_cast<uint32_t>(state_ >> 33);
  }
  // Gives 0 to n - 1; n must not be 0, since it divides.
  uint32_t Below(uint32_t n) { return Next() % n; }
  // Works in thousandths: 1 holds for the draws 0 to 9 out of 1000. With 0 it is false but still
  // uses up a draw.
  bool Percent(uint32_t p) { return Below(1000) < p * 10; }

 private:
  uint64_t state_;
};

// "9999" must stay last: the writers draw from the size less one, 0 to 19 of 21 entries, so
// ordinary records do not get it and WriteRisks puts it in on purpose.
const std::vector<std::string> kCoverages = {"100", "170", "180", "200", "210", "290", "360",
                                             "630", "640", "670", "790", "800", "810", "860",
                                             "870", "890", "910", "920", "930", "1060", "9999"};
const std::vector<std::string> kStates = {"AC", "AL", "AM", "AP", "BA", "CE", "DF", "ES", "GO",
                                          "MA", "MG", "MS", "MT", "PA", "PB", "PE", "PI", "PR",
                                          "RJ", "RN", "RO", "RR", "RS", "SC", "SE", "SP", "TO"};
// Classes allowed per TIPO (1..3); 99 is OUTROS for every TIPO.
const std::array<std::vector<std::string>, 4> kClasses = {
    std::vector<std::string>{}, {"1", "2", "3", "99"}, {"1", "2", "3", "4", "99"}, {"1", "2", "99"}};

// A field of a data file and the rule that describes it.
struct TFieldRule {
  // The field's name also becomes CAMPO in the rule.
  TDbfFieldSpec field;
  int tipo, tamanho;
  // Flags as DBF texts, where "" leaves the column blank. dataZeros fills both DATA and ZEROS;
  // depende names the field that CLASSE's domain hangs on.
  std::string nulo, zerosesq, dataZeros, dominio, depende;
};

// The order of these rows is the column order of the file, and WriteRisks passes its 13 values by
// position, so both must change together.
std::vector<TFieldRule> RiskRules() {
  return {
      {{"COD_SEG", 'C', 5}, 1, 5, "0", "1", "", "", ""},
      {{"APOLICE", 'C', 10}, 1, 10, "0", "1", "", "", ""},
      {{"ENDOSSO", 'C', 6}, 1, 6, "0", "", "", "", ""},
      {{"ITEM", 'C', 4}, 1, 4, "0", "", "", "", ""},
      {{"TIPO", 'N', 1}, 3, 0, "0", "", "", "1", ""},
      {{"CLASSE", 'N', 2}, 3, 0, "0", "", "", "1", "TIPO"},
      {{"COBERTURA", 'N', 4}, 3, 0, "0", "", "", "1", ""},
      {{"UF", 'C', 2}, 1, 2, "0", "", "", "1", ""},
      {{"INICIO_VIG", 'C', 8}, 1, 8, "0", "", "1", "", ""},
      {{"FIM_VIG", 'C', 8}, 1, 8, "", "", "1", "", ""},
      {{"IS", 'N', 14, 2}, 6, 0, "0", "", "", "", ""},
      {{"PREMIO", 'N', 14, 2}, 6, 0, "0", "", "", "", ""},
      {{"TIPO_FRANQ", 'C', 1}, 1, 1, "", "", "", "1", ""},
  };
}

// The fields a wide claims record adds (333 bytes, so a record is 409
// bytes), with a missing-value, a full-length and a date rule among them.
std::vector<TFieldRule> WideClaimRules() {
  // Must stay in step with the values WideClaimValues returns, which are in this order.
  return {
      {{"SEGURADO", 'C', 60}, 1, 60, "0", "", "", "", ""},
      {{"CPF_CNPJ", 'C', 14}, 1, 14, "0", "1", "", "", ""},
      {{"ENDERECO", 'C', 80}, 1, 80, "", "", "", "", ""},
      {{"BAIRRO", 'C', 30}, 1, 30, "", "", "", "", ""},
      {{"CIDADE", 'C', 30}, 1, 30, "0", "", "", "", ""},
      {{"CEP", 'C', 8}, 1, 8, "0", "1", "", "", ""},
      {{"D_PAGTO", 'C', 8}, 1, 8, "", "", "1", "", ""},
      {{"RESERVA", 'N', 14, 2}, 6, 0, "0", "", "", "", ""},
      {{"OBS", 'C', 89}, 1, 89, "", "", "", "", ""},
  };
}

std::vector<TFieldRule> ClaimRules(bool wide = false) {
  std::vector<TFieldRule> rules = {
      {{"COD_SEG", 'C', 5}, 1, 5, "0", "1", "", "", ""},
      {{"APOLICE", 'C', 10}, 1, 10, "0", "1", "", "", ""},
      {{"ENDOSSO", 'C', 6}, 1, 6, "0", "", "", "", ""},
      {{"ITEM", 'C', 4}, 1, 4, "0", "", "", "", ""},
      {{"SINISTRO", 'C', 10}, 1, 10, "0", "1", "", "", ""},
      {{"TIPO", 'N', 1}, 3, 0, "0", "", "", "1", ""},
      {{"CLASSE", 'N', 2}, 3, 0, "0", "", "", "1", "TIPO"},
      {{"COBERTURA", 'N', 4}, 3, 0, "0", "", "", "1", ""},
      {{"UF", 'C', 2}, 1, 2, "0", "", "", "1", ""},
      {{"D_OCORR", 'C', 8}, 1, 8, "0", "", "1", "", ""},
      {{"D_AVISO", 'C', 8}, 1, 8, "0", "", "1", "", ""},
      {{"INDENIZ", 'N', 14, 2}, 6, 0, "0", "", "", "", ""},
      {{"SITUACAO", 'C', 1}, 1, 1, "", "", "", "1", ""},
  };
  // The extra fields go at the end, so the first 13 columns are the same in both forms and
  // WriteClaims can simply append the extra values.
  if (wide)
    for (TFieldRule& rule : WideClaimRules()) rules.push_back(std::move(rule));
  return rules;
}

std::vector<TDbfFieldSpec> FieldsOf(const std::vector<TFieldRule>& rules) {
  std::vector<TDbfFieldSpec> fields;
  for (const auto& r : rules) fields.push_back(r.field);
  return fields;
}

void AppendRules(TDbfWriter& out, const char* ramo, const char* table,
                 const std::vector<TFieldRule>& rules) {
  // ORDEM counts from 1 and follows the list, and so the column's place in the data file.
  int position = 1;
  for (const auto& r : rules) {
    const TRuleSpec rule{.ramo = ramo, .tabela = table, .campo = r.field.name,
                               .depende = r.depende, .tipo = std::to_string(r.tipo),
                               .tamanho = std::to_string(r.tamanho), .dominio = r.dominio,
                               .nulo = r.nulo, .data = r.dataZeros, .positivo = "0",
                               .zeros = r.dataZeros, .ordem = std::to_string(position++),
                               .zerosesq = r.zerosesq, .soma = "0"};
    AppendValues(out, TabelasValues(rule));
  }
}

// wideClaims must be the value WriteClaims gets through its shape, or the rules would not describe
// the columns of the claims file.
void WriteTabelas(const std::string& path, bool wideClaims) {
  TDbfWriter out(path, {{"RAMO", 'C', 15}, {"TABELA", 'C', 20}, {"CAMPO", 'C', 12},
                        {"DEPENDE", 'C', 10}, {"TIPO", 'N', 2}, {"TAMANHO", 'N', 3},
                        {"DOMINIO", 'N', 1}, {"NULO", 'N', 1}, {"DATA", 'N', 1},
                        {"POSITIVO", 'N', 1}, {"ZEROS", 'N', 1}, {"ORDEM", 'N', 3},
                        {"ZEROSESQ", 'N', 1}, {"SOMA", 'N', 1}});
  // Rows of another line of business, which the run skips.
  AppendRules(out, "AUTOMOVEL", "RISCOS_AUTO", RiskRules());
  AppendRules(out, "VERURIVIZORU", kRisks, RiskRules());
  AppendRules(out, "VERURIVIZORU", kClaims, ClaimRules(wideClaims));
  // Closed here and not left to the destructor, which would swallow a write error.
  out.Close();
}

// Each main table gets the same 63 rows for the fields they share: 3 for TIPO, 12 for CLASSE, 21
// for COBERTURA and 27 for UF. The domains found in one table only come after the loop.
void WriteAnexos(const std::string& path) {
  TDbfWriter out(path, {{"RAMO", 'C', 15}, {"TABELA", 'C', 20}, {"CAMPO", 'C', 12},
                        {"VALOR1", 'C', 10}, {"VALOR2", 'C', 2}});
  for (const char* table : {kRisks, kClaims}) {
    for (const char* tipo : {"1", "2", "3"}) out.Append({"VERURIVIZORU", table, "TIPO", tipo, ""});
    // VALOR2 holds the TIPO under which the class is allowed: class 4 is written for TIPO 2 alone,
    // class 99 once for each of the three.
    for (int tipo = 1; tipo <= 3; ++tipo)
      for (const auto& classe : kClasses[tipo])
        out.Append({"VERURIVIZORU", table, "CLASSE", classe, std::to_string(tipo)});
    for (const auto& c : kCoverages) out.Append({"VERURIVIZORU", table, "COBERTURA", c, ""});
    for (const auto& uf : kStates) out.Append({"VERURIVIZORU", table, "UF", uf, ""});
  }
  for (const char* f : {"1", "2", "3", "4", "5"}) out.Append({"VERURIVIZORU", kRisks, "TIPO_FRANQ", f, ""});
  // WriteClaims uses "X" as its faulty value, so it must not be added here.
  for (const char* s : {"A", "P", "E"}) out.Append({"VERURIVIZORU", kClaims, "SITUACAO", s, ""});
  out.Append({"AUTOMOVEL", "RISCOS_AUTO", "UF", "SP", ""});
  out.Close();
}

// Pads with zeros but never cuts: 7 in width 4 gives 0007, while 12345 stays 12345. The width must
// stay below 32, the size of the buffer.
std::string Digits(uint64_t value, int width) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%0*llu", width, static_cast<unsigned long long>(value));
  return buffer;
}

// Does not check the calendar. With the year first, comparing two such texts compares the dates,
// which the totals rely on.
std::string Date(int year, int month, int day) {
  return Digits(year, 4) + Digits(month, 2) + Digits(day, 2);
}

// 123405 cents give 1234.05; the remainder is padded, so 5 cents give 0.05 and not 0.5.
std::string Money(uint64_t cents) { return std::to_string(cents / 100) + "." + Digits(cents % 100, 2); }

using TTotals = std::array<double, 4>;

// One policy item of the risks file; the claims refer to these.
struct TPolicy {
  std::string apolice, item;
  int tipo;
  std::string classe;
};

// The policy item of risks record n (a function of n alone).
TPolicy PolicyOf(uint32_t n) {
  // The seed comes from n alone, so the claims can work out the policy of a risks record again
  // without storing it or reading the file.
  TRandom random(n * 2654435761ULL + 1);
  random.Next();
  // Seven draws in ten give TIPO 1; the others are split evenly between 2 and 3.
  const int tipo = 1 + static_cast<int>(random.Below(10) < 7 ? 0 : random.Below(2) + 1);
  // TIPO indexes the table directly, which is why its entry 0 is an empty list.
  const auto& classes = kClasses[tipo];
  // Three records share a policy, as items 1 to 3: n = 7 gives policy 0001000002, item 0002. The
  // class is drawn from the list without its last entry, 99.
  return {Digits(1000000 + n / 3, 10), Digits(1 + n % 3, 4), tipo,
          classes[random.Below(static_cast<uint32_t>(classes.size()) - 1)]};
}

// The policy of each risks record: in policy order, or a random
// permutation of it (Fisher-Yates, so the same bytes on every machine).
std::vector<uint32_t> PolicyOrder(uint32_t count, bool shuffled) {
  std::vector<uint32_t> order(count);
  for (uint32_t n = 0; n < count; ++n) order[n] = n;
  // A generator of its own, so shuffling does not shift the draws WriteRisks makes for its
  // records.
  TRandom random(7);
  // Stops at n = 2, so a count of 0 or 1 leaves the order alone. An entry may also be swapped with
  // itself.
  if (shuffled)
    for (uint32_t n = count; n > 1; --n) std::swap(order[n - 1], order[random.Below(n)]);
  return order;
}

// Faults at fixed record numbers (the same few whatever the size) and a
// sprinkle at random ones.
void WriteRisks(const std::string& path, uint32_t count, const TExampleShape& shape,
                TTotals& premiums) {
  TRandom random;
  TDbfWriter out(path, FieldsOf(RiskRules()));
  const std::vector<uint32_t> order = PolicyOrder(count, shape.shuffledRisks);
  for (uint32_t n = 0; n < count; ++n) {
    const TPolicy p = PolicyOf(order[n]);
    std::string apolice = p.apolice, classe = p.classe;
    // The size less one keeps the last entry, 9999, out of this draw.
    std::string cobertura = kCoverages[random.Below(static_cast<uint32_t>(kCoverages.size()) - 1)];
    std::string uf = kStates[random.Below(static_cast<uint32_t>(kStates.size()))];
    // Days stop at 28, so a drawn date exists in every month.
    const int month = 1 + static_cast<int>(random.Below(12)), day = 1 + static_cast<int>(random.Below(28));
    // About one record in twenty starts in 2020 and so stays out of the 2021 premium totals.
    std::string inicio = Date(random.Percent(5) ? 2020 : 2021, month, day);
    std::string fim = Date(2022, month, day);
    // From 50.00 to 5049.99.
    const uint64_t cents = 5000 + random.Below(500000);
    // Draws 1 to 4; 5, which the domain also allows, comes in only further down.
    std::string premio = Money(cents), franquia = std::to_string(1 + random.Below(4));
    // From here on values are overwritten, each on its own draw. Where two hit the same field the
    // later one wins: a class set to 99 can still become 7.
    if (random.Percent(1)) apolice = "";
    if (random.Percent(1)) classe = "99";
    if (random.Percent(1)) cobertura = "9999";
    if (random.Percent(1)) franquia = "5";
    // XX is not in kStates, and so not in the domain written to anexos.dbf.
    if (random.Percent(1)) uf = "XX";
    // No TIPO has a class 7, whereas 99 is allowed for all three.
    if (random.Percent(1)) classe = "7";
    if (random.Percent(1)) inicio = "18991231";
    if (random.Percent(2)) fim = "00000000";
    // February 30. These two records exist only in files of more than 100 and 1000 records.
    if (n == 100 || n == 1000) inicio = "20210230";
    // Only TIPO 1 can lose its premium, and the draw is made only for that type.
    if (p.tipo == 1 && random.Percent(1)) premio = "";
    // With a rate of 0 no number is drawn, so the sequence runs as if deletion did not exist.
    const bool deleted = shape.deletedRiskPerMille > 0 && random.Below(1000) < shape.deletedRiskPerMille;
    // Adds what a reader of the file should find: records that start in 2021, have a premium and
    // are not deleted. The dates are compared as text, so 20210230 counts as within the year.
    if (inicio >= "20210101" && inicio <= "20211231" && !premio.empty() && !deleted)
      premiums[p.tipo] += static_cast<double>(cents) / 100;
    // The insured-amount column gets 40 times the premium, from cents, so it is filled even when
    // the premium was blanked: 5000 cents give 2000.00. The temporary strings live until Append
    // returns.
    out.Append({kCompany, apolice, "000000", p.item, std::to_string(p.tipo), classe, cobertura, uf,
                inicio, fim, Money(cents * 40), premio, franquia},
               deleted);
  }
  out.Close();
}

// The values of a wide record's extra fields, with a sprinkle of faults.
std::vector<std::string> WideClaimValues(TRandom& random, uint32_t n) {
  std::string segurado = "SEGURADO " + Digits(random.Below(100000000), 8);
  // The cast comes before the multiplication, which would overflow 32 bits. The result has at most
  // 13 digits, so the number of 14 starts with a zero.
  std::string cpf = Digits(uint64_t(random.Next()) * 1000 + random.Below(1000), 14), cep = Digits(random.Below(100000000), 8);
  std::string pagamento = random.Percent(10) ? "00000000"
                                             : Date(2021, 1 + static_cast<int>(random.Below(12)),
                                                    1 + static_cast<int>(random.Below(28)));
  std::string reserva = Money(random.Below(5000000));
  if (random.Percent(1)) segurado = "";
  // Leaves 11 digits in a field of 14, against the full-length rule.
  if (random.Percent(1)) cpf = cpf.substr(0, 11);
  if (random.Percent(1)) cep = "123";
  if (random.Percent(1)) pagamento = "18990101";
  if (random.Percent(1)) reserva = "";
  // 2021 is not a leap year, so this date does not exist.
  if (n == 900) pagamento = "20210229";
  // The remainder is at most 996, so the number in the address keeps three digits.
  return {segurado, cpf, "RUA " + Digits(random.Below(10000), 4) + ", " + Digits(n % 997, 3),
          "CENTRO", "CIDADE " + Digits(random.Below(5000), 4), cep, pagamento, reserva,
          "SEM OBSERVACOES"};
}

void WriteClaims(const std::string& path, uint32_t count, uint32_t riskCount,
                 const TExampleShape& shape, TTotals& claims) {
  TRandom random;
  TDbfWriter out(path, FieldsOf(ClaimRules(shape.wideClaims)));
  for (uint32_t n = 0; n < count; ++n) {
    // Claims belong to random policies of the risks file; a few do not.
    const TPolicy p = PolicyOf(riskCount == 0 ? n : random.Below(riskCount));
    // Policies of the risks file start at 1000000 and grow by one every three records, so numbers
    // from 9000000 stay clear of them up to 24 million risks.
    std::string apolice =
        random.Percent(shape.missingPolicyPercent) ? Digits(9000000 + n, 10) : p.apolice;
    std::string cobertura = kCoverages[random.Below(static_cast<uint32_t>(kCoverages.size()) - 1)];
    std::string uf = kStates[random.Below(static_cast<uint32_t>(kStates.size()))];
    const int month = 1 + static_cast<int>(random.Below(12)), day = 1 + static_cast<int>(random.Below(28));
    // Both dates share month and day, so a drawn notice falls on the day of the loss or a year
    // later. The faults below change one date without the other.
    std::string ocorr = Date(2021, month, day), aviso = Date(random.Percent(8) ? 2022 : 2021, month, day);
    const uint64_t cents = 10000 + random.Below(2000000);
    std::string classe = p.classe;
    if (random.Percent(1)) classe = "99";
    if (random.Percent(1)) uf = "";
    if (random.Percent(1)) ocorr = "18990101";
    if (n == 50) aviso = "20210431";
    // Month 13. The claims totals are not touched by it, as they go by the notice date.
    if (n == 700) ocorr = "20211301";
    // Claims count by the year of aviso, not of ocorr: a loss of 2021 noticed in 2022 is left out.
    if (aviso >= "20210101" && aviso <= "20211231") claims[p.tipo] += static_cast<double>(cents) / 100;
    // X is outside the domain. E is allowed there but never drawn.
    const char* situacao = random.Percent(1) ? "X" : (random.Percent(70) ? "P" : "A");
    // Named variables because values holds only views: a temporary string would be gone before
    // Append reads it. The same goes for wide below.
    const std::string tipo = std::to_string(p.tipo), sinistro = Digits(n + 1, 10),
                      indeniz = Money(cents);
    std::vector<std::string_view> values = {kCompany, apolice, "000000", p.item, sinistro, tipo,
                                            classe,   cobertura, uf, ocorr, aviso, indeniz,
                                            situacao};
    const std::vector<std::string> wide =
        shape.wideClaims ? WideClaimValues(random, n) : std::vector<std::string>{};
    // Adds nothing for the narrow form, where wide is empty.
    values.insert(values.end(), wide.begin(), wide.end());
    out.Append(values);
  }
  out.Close();
}

// Several insurers; ours with reference figures near the file's totals, some
// within and some beyond the 10% the report asks to justify.
void WriteReference(const std::string& path, const TTotals& premiums, const TTotals& claims) {
  TDbfWriter out(path, {{"COD_SEG", 'C', 5}, {"EMPRESA", 'C', 40}, {"PR_RESID", 'N', 15, 2},
                        {"PR_COND", 'N', 15, 2}, {"PR_EMP", 'N', 15, 2}, {"SIN_RESI", 'N', 15, 2},
                        {"SIN_COND", 'N', 15, 2}, {"SIN_EMP", 'N', 15, 2}, {"INIVIG", 'C', 8},
                        {"FIMVIG", 'C', 8}});
  // Adding 0.5 before the cast rounds to the nearest cent instead of cutting: 10.307 becomes
  // 1030.7, then 1031 and 10.31.
  auto money = [](double v) { return Money(static_cast<uint64_t>(v * 100 + 0.5)); };
  // Our row follows the sums: 3% above and 18% below for the first two premiums, 3% below and 25%
  // above for the first two claims. Rows that leave out the validity dates get the defaults,
  // 20210101 and 20211231.
  const TReferenceSpec rows[] = {
      {"00141", "ALFA PROTECAO SEGUROS S.A.", "8200000.00", "950000.00", "3100000.00",
       "2100000.00", "300000.00", "990000.00"},
      {kCompany, "VERURIVIZORU SEGUROS GERAIS S.A.", money(premiums[1] * 1.03),
       money(premiums[2] * 0.82), money(premiums[3]), money(claims[1] * 0.97),
       money(claims[2] * 1.25), "0.00", " 20210101 "},
      {"06785", "COMPANHIA DE SEGUROS DO NORTE", "1250000.00", "0.00", "410000.00",
       "380000.00", "0.00", "72000.00"},
  };
  for (const TReferenceSpec& row : rows) AppendValues(out, DadosQdlValues(row));
  out.Close();
}

}  // namespace

// The names are appended to folder as it stands, so it must end with a separator or be empty.
void WriteExampleData(const std::string& folder, uint32_t riskCount, uint32_t claimCount,
                      const TExampleShape& shape) {
  WriteTabelas(folder + "tabelas.dbf", shape.wideClaims);
  WriteAnexos(folder + "anexos.dbf");
  // Both start at zero and are filled by the next two calls. TIPO is the index, so slot 0 stays
  // unused.
  TTotals premiums{}, claims{};
  WriteRisks(folder + "riscos.dbf", riskCount, shape, premiums);
  WriteClaims(folder + "sinistros.dbf", claimCount, riskCount, shape, claims);
  WriteReference(folder + "DadosQdl.DBF", premiums, claims);
}

}  // namespace kvr::examples
