#pragma once
// Column layout and number formats of the result report. Separators come
// from FormatSettings(); every text is Windows-1252.
#include <cstdint>
#include <optional>
#include <string>

namespace kvr {

class TField;

// The text followed by (width - length) spaces; never cut.
std::string pad(const std::string& text, int width);
// 80 "=" characters.
std::string ruleLine();
// The notice that ends the log when the risks (or the claims) file gave no
// record: "Arquivo de riscos vazio ou não selecionado.".
const char* EmptyFileNotice(bool risks);

// Counts: decimal digits, "-" when negative, no separators.
std::string FormatInteger(int64_t value);
// Money: rounded to a whole number, thousands separators, no decimals;
// computed with 15 significant digits.
std::string FormatAmount(long double value);
// Percentages, differences, shares: thousands separators, exactly 2 decimals;
// computed with 15 significant digits.
std::string FormatPercent2(long double value);
// Criticism percentages: no thousands separator, exactly 2 decimals, the
// value first rounded to 5 significant digits.
std::string FormatPercentFixed(long double value);

// The numbers the two percent formats show, as numbers (for reports given as
// data): the same rounding, the same digits.
double Percent2Value(long double value);
double PercentFixedValue(long double value);

// An amount as data: the double nearest to the value rounded to `decimals`
// places (1013530.16, not 1013530.1600000003); as it is without decimals.
double AmountValue(double value, std::optional<int> decimals);
// The decimals of a field amounts are read from: a numeric field's own, 0
// for the integer kinds, 4 for currency; none for any other kind.
std::optional<int> AmountDecimals(const TField& field);

}  // namespace kvr
