/*
 * Builds the expected report as a list of text lines in lines_, one entry per printed line.
 * Opening assigns the whole list and leaves its third entry blank, which FileBlock later fills
 * with the company, so Opening has to come first. FileBlock then appends either a short notice for
 * a file without records or the error table, comparison, criticisms and observations in print
 * order. Amounts and percentages go through DecimalText, which rounds on a string of decimal
 * digits and uses the separators in locale_.
 */
#include "tests/audit/ExpectedLog.h"

#include <algorithm>
#include <cstdio>

namespace kvr::test {
namespace {

// Adds one unit in the last place of a string of decimal digits; returns
// the carry out of the first digit.
bool IncrementDigits(std::string& digits) {
  // Walks from the last digit to the first; testing before decrementing keeps the unsigned index
  // from wrapping. "199" becomes "200" and returns false, while "99" becomes "00" and returns
  // true, leaving the caller to prepend the 1.
  for (size_t i = digits.size(); i-- > 0;) {
    if (digits[i] != '9') {
      ++digits[i];
      return false;
    }
    digits[i] = '0';
  }
  return true;
}

std::string Grouped(const std::string& integerDigits, char thousands) {
  if (thousands == '\0') return integerDigits;
  std::string grouped;
  for (size_t i = 0; i < integerDigits.size(); ++i) {
    // A separator goes in wherever a multiple of three digits remains, but not before the first
    // digit: 1234567 gets one at i = 1 and i = 4.
    if (i > 0 && (integerDigits.size() - i) % 3 == 0) grouped += thousands;
    grouped += integerDigits[i];
  }
  return grouped;
}

// `value` written with `significant` digits, then rounded half away from
// zero to `decimals` places.
std::string DecimalText(long double value, int significant, int decimals, char decimal,
                        char thousands) {
  char buffer[80];
  // Scientific notation gives exactly `significant` digits plus an exponent, whatever the
  // magnitude. The value must be finite, since the text of an infinity or NaN has no exponent to
  // parse below.
  std::snprintf(buffer, sizeof buffer, "%.*Le", significant - 1, value);
  std::string text(buffer);
  const bool negative = text[0] == '-';
  if (negative) text.erase(0, 1);
  const size_t e = text.find('e');
  const int exponent = std::stoi(text.substr(e + 1));
  std::string digits = text.substr(0, e);
  digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());

  std::string integerPart, fraction;
  if (exponent >= 0) {
    // Large values can have more integer places than digits; zeros fill them. With 5 significant
    // digits 1234567 prints as 1.2346e+06 and becomes 1234600.
    digits.resize(std::max(digits.size(), size_t(exponent) + 1), '0');
    integerPart = digits.substr(0, exponent + 1);
    fraction = digits.substr(exponent + 1);
  } else {
    integerPart = "0";
    // Restores the zeros between the decimal point and the first digit: 0.05 has exponent -2, so
    // one zero precedes its digits.
    fraction = std::string(-exponent - 1, '0') + digits;
  }
  // Guarantees that the digit just past the kept places exists, because the next line reads it to
  // decide the rounding.
  fraction.resize(std::max(fraction.size(), size_t(decimals) + 1), '0');
  const bool roundUp = fraction[decimals] >= '5';
  // Integer and decimal digits are joined so that a carry can cross the decimal point: 9.995 to
  // two places goes from "999" to "000", then "1000", and is split again as 10 and 00.
  std::string kept = integerPart + fraction.substr(0, decimals);
  if (roundUp && IncrementDigits(kept)) kept.insert(kept.begin(), '1');
  // Tested after rounding, so that -0.004 to two places prints as 0.00 without a sign.
  const bool zero = kept.find_first_not_of('0') == std::string::npos;
  std::string result = (negative && !zero) ? "-" : "";
  result += Grouped(kept.substr(0, kept.size() - decimals), thousands);
  if (decimals > 0) result += decimal + kept.substr(kept.size() - decimals);
  return result;
}

const char* const kModalityNames[3] = {"Residencial", "Condom\xednio", "Empresarial"};

}  // namespace

// The order is that of the criticism numbers, not of the coverage codes (860 follows 920);
// Criticisms pairs each label with the count at the same index.
const std::array<const char*, 18> kCriticismLabels = {
    "Tipo=1; Cobertura=170",           "(Tipo=1,2;Classe=*,03);Cob=180",
    "(Tipo=1,2;Classe=*,03);Cob=210",  "(Tipo=1,2;Classe=*,03);Cob=290",
    "(Tipo=1,2;Classe=*,03);Cob=360",  "(Tipo=1,2;Classe=*,03);Cob=630",
    "Tipo=1; Cobertura=640",           "(Tipo=1,2;Classe=*,03);Cob=670",
    "(Tipo=1,2;Classe=*,03);Cob=790",  "Tipo=1,3;Cobertura=800",
    "(Tipo=1,2;Classe=*,03);Cob=810",  "(Tipo=1,2;Classe=*,03);Cob=890",
    "(Tipo=1,2;Classe=*,03);Cob=910",  "(Tipo=1,2;Classe=*,03);Cob=920",
    "Tipo=1; Cobertura=860",           "Tipo=1; Cobertura=870",
    "Tipo=2,3;Cobertura=930",          "(Tipo=1,2;Classe=*,03);Cob=1060"};

// Text wider than the column is kept whole, so it pushes the following columns to the right.
std::string TExpectedLog::Pad(const std::string& text, size_t width) {
  return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

std::string TExpectedLog::Amount(long double value) const {
  return DecimalText(value, 15, 0, locale_.decimal, locale_.thousands);
}

std::string TExpectedLog::Percent2(long double value) const {
  return DecimalText(value, 15, 2, locale_.decimal, locale_.thousands);
}

// Rounds twice, first to 5 significant digits and then to 2 decimals, which can differ from
// Percent2: 12.34496 becomes 12.345 and then 12.35, where Percent2 gives 12.34.
std::string TExpectedLog::PercentFixed(long double value) const {
  return DecimalText(value, 5, 2, locale_.decimal, '\0');
}

void TExpectedLog::Opening() {
  // Literals are split after an escape when the next letter is itself a hex digit, such as the "c"
  // here; unsplit, it would be read as part of the escape.
  lines_ = {std::string("In\xed" "cio do processamento: ") + kTimestamp,
            "Per\xed" "odo de an\xe1" "lise: 01/01/2021 a 31/12/2021", ""};
}

void TExpectedLog::StructureError(const std::string& tableName) {
  Add("Erro: estrutura incorreta na tabela " + tableName);
}

void TExpectedLog::OtherCompany(const std::string& tableName) {
  Add("Erro: mais de uma empresa encontrada no arquivo da tabela " + tableName);
}

void TExpectedLog::FileBlock(const TFileBlock& block) {
  Add(RuleLine());
  // Replaces the blank third line from Opening, and at() throws if fewer than three lines exist.
  // With two blocks, the later one's company stays.
  lines_.at(2) = "Empresa: " + block.companyCode + " - " + block.companyName;
  Add("Arquivo: " + block.path);
  Add("Total de Registros: " + Integer(block.recordCount));
  Add("");
  Add(Pad("Tabela", 20) + Pad("Campo", 20) + Pad("ErroNulo", 10) + Pad("%", 10) +
      Pad("ErroDom", 10) + Pad("%", 10));
  // Also keeps ErrorTable from dividing by a zero record count.
  if (block.recordCount < 1) {
    Add("");
    Add("Arquivo sem registros.....");
  } else {
    ErrorTable(block);
    Comparison(block);
    Criticisms(block);
    Observations(block.risks);
  }
  Add("");
}

void TExpectedLog::ErrorTable(const TFileBlock& block) {
  const double records = block.recordCount;
  for (const TFieldErrors& f : block.fields)
    Add(Pad(block.tableName, 20) + Pad(f.campo, 20) + Pad(Integer(f.erroNulo), 10) +
        Pad(Percent2(100.0 * f.erroNulo / records) + "%", 10) + Pad(Integer(f.erroDom), 10) +
        Pad(Percent2(100.0 * f.erroDom / records) + "%", 10));
  Add(RuleLine());
  Add("");
  const std::string outros = "Quantidade de registros com o valor OUTROS no campo ";
  Add(outros + "Classe: " + Integer(block.otherClass));
  Add(outros + "Cobertura: " + Integer(block.otherCoverage));
  if (block.risks) Add(outros + "Tipo_Franq: " + Integer(block.otherDeductible));
  Add(RuleLine());
  Add("");
}

void TExpectedLog::Comparison(const TFileBlock& block) {
  Add(block.risks ? "Teste de Pr\xea" "mios Emitidos:" : "Teste de Sinistros Pagos:");
  Add(Pad("Modalidade", 15) + Pad("Valor QDL", 25) + Pad("Valor Arquivo", 25) +
      "Diferen\xe7" "a (%)");
  Add("");
  for (int m = 0; m < 3; ++m) {
    const long double f = block.reference[m], a = block.file[m];
    // A zero reference gets a fixed text instead of a division. Otherwise the sign shows the
    // direction: reference 200 and file 150 give -25.
    const std::string difference = f == 0 ? "div por zero" : Percent2((a - f) / f * 100);
    Add(Pad(kModalityNames[m], 15) + Pad(Amount(f), 25) + Pad(Amount(a), 25) + difference);
  }
  if (block.risks) Add("");
  Add(RuleLine());
  Add("");
}

void TExpectedLog::Criticisms(const TFileBlock& block) {
  Add(block.risks ? "Cr\xedticas no arquivo de Riscos" : "Cr\xedticas no arquivo de Sinistros");
  for (int i = 0; i < 18; ++i) {
    const int n = block.criticisms[i];
    Add("Cr\xedtica " + Integer(i + 1) + " - " + kCriticismLabels[i]);
    // The cast forces a floating-point division; 1 of 3 gives 33.33 rather than 0.
    Add(Integer(n) + "        " +
        PercentFixed(static_cast<long double>(n) / block.criticismBase * 100) + " %");
  }
  Add(RuleLine());
  if (!block.risks) Add("");
}

void TExpectedLog::Observations(bool risks) {
  Add("Observa\xe7\xf5" "es:");
  const std::string justify =
      "A companhia dever\xe1 apresentar justificativas para as difere\xe7" "as em rela\xe7\xe3"
      "o ao ";
  const char* const cases[3] = {
      "1 - A diferen\xe7" "a, em m\xf3" "dulo, for maior que 10%",
      "2 - Existir valor no arquivo, mas n\xe3" "o no QDL",
      "3 - N\xe3" "o existir valor no arquivo, mas existir no QDL"};
  if (risks) {
    Add("O item Total informado de Pr\xea" "mios considera somente as ap\xf3" "lices com "
        "in\xed" "cio de vig\xea" "ncia no per\xed" "odo considerado: 01/01/2021 a 31/12/2021");
    // This line ends with the blank that closes `justify`; the claims layout breaks the same
    // sentence one word later, after "QDL,".
    Add(justify);
    Add("QDL, em anexo a este relat\xf3" "rio, quando:");
  } else {
    Add(justify + "QDL,");
    Add("em anexo a este relat\xf3" "rio, quando:");
  }
  for (const char* line : cases) Add(line);
  if (!risks)
    Add("As justificativas devem ser baseadas em valores, n\xe3" "o apenas em car\xe1" "ter "
        "subjetivo.");
}

void TExpectedLog::EmptyNotices(bool risksEmpty, bool claimsEmpty) {
  // Pass 0 is risks and pass 1 claims, so when both are empty both notices appear, in that order.
  for (int i = 0; i < 2; ++i) {
    if (!(i == 0 ? risksEmpty : claimsEmpty)) continue;
    Add(RuleLine());
    Add("");
    Add(std::string("Arquivo de ") + (i == 0 ? "riscos" : "sinistros") +
        " vazio ou n\xe3" "o selecionado.");
    Add("");
  }
}

void TExpectedLog::Closing() {
  Add("");
  Add(RuleLine());
  Add("");
  Add(std::string("Fim do processamento: ") + kTimestamp);
  Add("");
  Add(RuleLine());
}

std::string Latin1ToUtf8(const std::string& text) {
  std::string utf8;
  // The unsigned type matters: as a negative signed char, an accented byte would pass the ASCII
  // test. Byte 0xED becomes 0xC3 0xAD.
  for (unsigned char c : text) {
    if (c < 0x80) {
      utf8 += char(c);
    } else {
      utf8 += char(0xC0 | (c >> 6));
      utf8 += char(0x80 | (c & 0x3F));
    }
  }
  return utf8;
}

}  // namespace kvr::test
