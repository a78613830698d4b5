/*
 * Computes difference, product, quotient, "=" and LIKE on generic values. The arithmetic functions
 * settle null first, then difference and product take an exact integer path when both operands are
 * integers; everything else goes through Number to doubles, so the quotient is never an integer.
 * Nothing here keeps state between calls.
 */
#include "table/expr/ExprVariant.h"

#include <algorithm>
#include <limits>

#include "platform/Exception.h"
#include "platform/Locale.h"

namespace kvr {

namespace {

bool IsIntegral(const TValue& v) {
  return v.Type() == TVarType::Integer || v.Type() == TVarType::Int64;
}

// Picks the narrowest type that holds r. The callers compute in 128 bits, where no difference or
// product of two 64-bit values overflows: 2147483647 * 2 = 4294967294 comes back as Int64, and a
// result past 64 bits becomes a double, which may round it.
TValue IntegerResult(__int128 r) {
  if (r >= std::numeric_limits<int32_t>::min() && r <= std::numeric_limits<int32_t>::max())
    return TValue::FromInt(int32_t(r));
  if (r >= std::numeric_limits<int64_t>::min() && r <= std::numeric_limits<int64_t>::max())
    return TValue::FromInt64(int64_t(r));
  return TValue::FromDouble(double(r));
}

double Number(const TValue& v) { return v.Type() == TVarType::Date ? v.ToDate() : v.ToDouble(); }

}  // namespace

TValue VariantDifference(const TValue& a, const TValue& b) {
  if (a.IsNull() || b.IsNull()) return TValue::Null();
  if (IsIntegral(a) && IsIntegral(b)) return IntegerResult(__int128(a.ToInt64()) - b.ToInt64());
  const double r = Number(a) - Number(b);
  const bool date = a.Type() == TVarType::Date && b.Type() != TVarType::Date;
  return date ? TValue::FromDate(r) : TValue::FromDouble(r);
}

TValue VariantProduct(const TValue& a, const TValue& b) {
  if (a.IsNull() || b.IsNull()) return TValue::Null();
  if (IsIntegral(a) && IsIntegral(b)) return IntegerResult(__int128(a.ToInt64()) * b.ToInt64());
  return TValue::FromDouble(Number(a) * Number(b));
}

TValue VariantQuotient(const TValue& a, const TValue& b) {
  if (a.IsNull() || b.IsNull()) return TValue::Null();
  const double divisor = Number(b);
  if (divisor == 0) throw Exception("Floating point division by zero");
  return TValue::FromDouble(Number(a) / divisor);
}

bool ExprEquals(const TValue& a, const TValue& b) {
  if (!a.IsString() || !b.IsString()) return a.Equals(b);
  std::string x(a.StringRef()), y(b.StringRef());
  const bool wildX = !x.empty() && x.back() == '*', wildY = !y.empty() && y.back() == '*';
  if (!wildX && !wildY) return x == y;
  if (wildX) x.pop_back();
  if (wildY) y.pop_back();
  // The shorter text sets the length, whichever side had the "*": "abc*" against "ab" compares two
  // characters and is equal.
  const size_t n = std::min(x.size(), y.size());
  return FormatSettings().Compare(std::string_view(x).substr(0, n), std::string_view(y).substr(0, n)) == 0;
}

// Iterative matching with one backtrack point: the last "%" seen.
bool ExprLike(const TValue& text, const TValue& pattern) {
  if (text.IsNull() || pattern.IsNull()) return false;
  const std::string s = text.ToString(), p = pattern.ToString();
  // Needed apart: with no text the loop is skipped, and the final check would also accept "" and
  // "%%".
  if (s.empty()) return p == "%";
  size_t i = 0, j = 0, starJ = std::string::npos, starI = 0;
  while (i < s.size()) {
    if (j < p.size() && (p[j] == '_' || p[j] == s[i])) {
      ++i;
      ++j;
    } else if (j < p.size() && p[j] == '%') {
      starJ = j++;
      starI = i;
    } else if (starJ != std::string::npos) {
      // Mismatch after a "%": let it take one more character and retry the pattern behind it.
      // "aab" against "%ab" fails at the second "a", restarts there and matches.
      j = starJ + 1;
      i = ++starI;
    } else {
      return false;
    }
  }
  while (j < p.size() && p[j] == '%') ++j;
  return j == p.size();
}

}  // namespace kvr
