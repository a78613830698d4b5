/*
 * Holds the table of built-in functions and their bodies. FindFunction maps a name to its
 * descriptor while an expression is compiled, and a body later receives its node and the values of
 * its arguments. Besides returning a value, bodies may write the result's width, digits and
 * decimals on the node. An enclosing function reads these from its argument node, so arguments
 * have to be evaluated first.
 */
#include "table/expr/ExprFunctions.h"

#include <algorithm>
#include <chrono>
#include <charconv>
#include <cmath>
#include <ctime>

#include <fmt/format.h>

#include "platform/AsciiCase.h"
#include "platform/Cp1252.h"
#include "platform/DateTime.h"
#include "platform/Exception.h"
#include "platform/Trim.h"
#include "table/dbf/DBFDataSet.h"

namespace kvr {

namespace {

constexpr char kPad = ' ';
using TArgs = std::vector<TValue>;

std::string Text(const TValue& v) { return v.IsNull() ? std::string() : v.ToString(); }
int Int(const TValue& v) { return v.IsNull() ? 0 : v.ToInt32(); }
TValue Str(std::string s) { return TValue::FromString(std::move(s)); }

void SetSize(TDBFExprNode& n, int width, int digits, int decimals = 0) {
  n.width = width;
  n.digits = digits;
  n.decimals = decimals;
}

// The argument's text, or pads of its width when it is null.
std::string TextOrPads(const TDBFExprNode& n, const TValue& v) {
  return v.IsNull() ? std::string(size_t(std::max(n.args[0]->width, 0)), kPad) : v.ToString();
}

// The mapping is byte to byte, so the length does not change and the argument's sizes can be
// passed on. A null argument of width 10 gives 10 pads.
template <char (*Map)(char)>
TValue CaseFunction(TDBFExprNode& n, const TArgs& a, const TExprContext&) {
  std::string s = TextOrPads(n, a[0]);
  std::transform(s.begin(), s.end(), s.begin(), Map);
  SetSize(n, n.args[0]->width, n.args[0]->digits);
  return Str(std::move(s));
}

// DTOS and DTTOS: the date's digits without separators; pads for a value
// that is no date.
template <bool WithTime>
TValue DateDigits(TDBFExprNode& n, const TArgs& a, const TExprContext&) {
  // 2024-03-05 14:07:09 gives 20240305 in 8 characters or 20240305140709 in 14. The fixed length
  // keeps text order equal to date order.
  const int size = WithTime ? 14 : 8;
  SetSize(n, size, size);
  if (a[0].Type() != TVarType::Date) return Str(std::string(size_t(size), kPad));
  return Str(FormatDateTimePattern(WithTime ? "yyyyMMddHHmmss" : "yyyyMMdd", a[0].ToDate()));
}

TValue StrFunction(TDBFExprNode& n, const TArgs& a, const TExprContext& ctx) {
  const TDBFExprNode& arg = *n.args[0];
  // Arguments left out are replaced by the sizes of the first argument's node, which for a literal
  // 12.50 are 5 digits and 2 decimals.
  const int length = a.size() > 1 ? Int(a[1]) : arg.digits;
  const int decimals = std::max(a.size() > 2 ? Int(a[2]) : arg.decimals, 0);
  CheckTextLength(std::max(length, decimals), "STR");
  SetSize(n, length, length);
  if (a[0].IsNull()) return Str(ctx.partial ? "" : std::string(size_t(std::max(arg.digits, 0)), kPad));
  const std::string s = fmt::format("{:.{}f}", a[0].ToDouble(), decimals);
  // STR(3.14159, 8, 2) gives 3.14 behind 4 spaces. A number longer than length is returned whole,
  // and a negative length counts as 0, which keeps the subtraction from wrapping.
  return Str(s.size() >= size_t(std::max(length, 0)) ? s : std::string(size_t(length) - s.size(), ' ') + s);
}

// The longest leading run of signs, points and digits in which every sign
// or point is followed by a digit.
TValue ValFunction(TDBFExprNode& n, const TArgs& a, const TExprContext&) {
  const std::string s = Text(a[0]);
  const std::string_view t = TrimView(s);
  size_t end = 0;
  auto digit = [&](size_t i) { return i < t.size() && t[i] >= '0' && t[i] <= '9'; };
  // For 12.5kg the run is 12.5. A run such as 1-2 also passes this scan, so the conversion has the
  // last word and a refusal gives 0.
  while (end < t.size() && (digit(end) || ((t[end] == '+' || t[end] == '-' || t[end] == '.') && digit(end + 1))))
    ++end;
  double value = 0;
  if (!TryStrToFloat(t.substr(0, end), '.', value)) value = 0;
  SetSize(n, n.args[0]->digits, std::min(n.args[0]->digits, 10));
  return TValue::FromDouble(value);
}

// The number truncated to an integer, in decimal digits: exact for every
// finite double, also beyond the 64-bit range; an infinity or NaN raises the
// conversion error.
std::string TruncatedDecimal(const TValue& v) {
  const double t = std::trunc(v.ToDouble());
  // 9.2e18 lies just under 2^63, so the cast is in range. NaN fails this test and moves on to the
  // next one.
  if (std::fabs(t) < 9.2e18) return std::to_string(int64_t(t));
  if (!std::isfinite(t)) (void)TValue::FromDouble(t).ToInt64();
  // The largest double has 309 digits before the point, so 400 characters hold it with a sign.
  // to_chars adds no terminating zero, hence the end pointer.
  char text[400];
  const auto written = std::to_chars(text, text + sizeof text, t, std::chars_format::fixed, 0);
  return std::string(text, written.ptr);
}

TValue StrZeroFunction(TDBFExprNode& n, const TArgs& a, const TExprContext&) {
  const int length = a.size() > 1 ? Int(a[1]) : 10;
  CheckTextLength(length, "STRZERO");
  SetSize(n, length, length);
  std::string s = TruncatedDecimal(a[0]);
  if (s.size() < size_t(std::max(length, 0))) s.insert(0, size_t(length) - s.size(), '0');
  return Str(std::move(s));
}

TValue SpaceFunction(TDBFExprNode& n, const TArgs& a, const TExprContext&) {
  const int count = std::max(Int(a[0]), 0);
  CheckTextLength(count, "SPACE");
  SetSize(n, count, count);
  return Str(std::string(size_t(count), kPad));
}

TValue LeftFunction(TDBFExprNode& n, const TArgs& a, const TExprContext&) {
  const int count = std::max(Int(a[1]), 0);
  CheckTextLength(count, "LEFT");
  SetSize(n, count, count);
  // substr stops at the end of the text: LEFT('AB', 5) gives AB without padding, though the node
  // reports 5.
  return Str(Text(a[0]).substr(0, size_t(count)));
}

TValue RightFunction(TDBFExprNode& n, const TArgs& a, const TExprContext&) {
  const int count = std::max(Int(a[1]), 0);
  CheckTextLength(count, "RIGHT");
  const std::string s = Text(a[0]);
  SetSize(n, count, count);
  // The size test comes first because the unsigned subtraction would wrap for a text shorter than
  // count.
  return Str(s.size() <= size_t(count) ? s : s.substr(s.size() - size_t(count)));
}

TValue SubstrFunction(TDBFExprNode& n, const TArgs& a, const TExprContext&) {
  const std::string s = Text(a[0]);
  const int start = std::max(Int(a[1]), 1);
  const int count = a.size() > 2 ? Int(a[2]) : 0;
  n.digits = std::max(count, 0);
  // Positions count from 1, and past the end the result is empty; without this test substr could
  // throw. SUBSTR('ABCDE', 2, 3) gives BCD, while a missing count, or one of 0 or less, takes the
  // rest.
  if (s.size() < size_t(start)) return Str("");
  return Str(count > 0 ? s.substr(size_t(start) - 1, size_t(count)) : s.substr(size_t(start) - 1));
}

TValue StuffFunction(TDBFExprNode& n, const TArgs& a, const TExprContext&) {
  std::string s = Text(a[0]);
  const size_t at = size_t(std::max(Int(a[1]), 1)) - 1;
  const int count = Int(a[2]);
  // STUFF('ABCDE', 2, 3, 'XY') has at = 1: the erase leaves AE and the insert makes AXYE. A
  // position past the end erases nothing, and the insertion is appended.
  if (count > 0 && at < s.size()) s.erase(at, size_t(count));
  const std::string insertion = a.size() > 3 ? Text(a[3]) : std::string();
  CheckTextLength(int64_t(s.size()) + int64_t(insertion.size()), "STUFF");
  if (!insertion.empty()) s.insert(std::min(at, s.size()), insertion);
  n.digits = int(s.size());
  return Str(std::move(s));
}

// Occurrences are counted left to right without overlapping; replacing
// begins with occurrence number start and stops after count of them (0: all).
TValue StrTranFunction(TDBFExprNode& n, const TArgs& a, const TExprContext&) {
  const std::string s = Text(a[0]), search = Text(a[1]);
  const std::string replacement = a.size() > 2 ? Text(a[2]) : std::string();
  const int start = a.size() > 3 ? Int(a[3]) : 1;
  const int count = a.size() > 4 ? Int(a[4]) : 0;
  std::string out;
  size_t pos = 0;
  int occurrence = 0, replaced = 0;
  // An empty search text must skip the loop, since it would be found at pos again and again
  // without moving on.
  for (size_t hit; !search.empty() && (hit = s.find(search, pos)) != std::string::npos;
       pos = hit + search.size()) {
    ++occurrence;
    // In STRTRAN('aXbXcX', 'X', '-', 2, 1) occurrence 1 is below start, 2 is replaced and 3 comes
    // after the count is used up, giving aXb-cX.
    const bool replace = occurrence >= start && (count <= 0 || replaced < count);
    CheckTextLength(int64_t(out.size() + hit - pos + (replace ? replacement : search).size()),
                    "STRTRAN");
    out += s.substr(pos, hit - pos);
    out += replace ? replacement : search;
    replaced += replace ? 1 : 0;
  }
  out += s.substr(pos);
  n.digits = int(out.size());
  return Str(std::move(out));
}

template <bool Left, bool Right>
TValue TrimFunction(TDBFExprNode& n, const TArgs& a, const TExprContext&) {
  const std::string s = Text(a[0]);
  std::string_view kept = s;
  if (Left) kept = TrimLeftView(kept);
  if (Right) kept = TrimRightView(kept);
  n.digits = int(kept.size());
  return Str(std::string(kept));
}

enum class TPart { Year, Month, Day, Hour, Minute, Second };

template <TPart Part>
TValue DatePart(TDBFExprNode& n, const TArgs& a, const TExprContext&) {
  const int size = Part == TPart::Year ? 4 : 2;
  SetSize(n, size, size);
  if (a[0].IsNull()) return TValue::Null();
  int y, mo, d, h, mi, s, ms;
  DecodeDate(a[0].ToDate(), y, mo, d);
  DecodeTime(a[0].ToDate(), h, mi, s, ms);
  // Indexed by TPart, so this order must match the enum's.
  const int parts[] = {y, mo, d, h, mi, s};
  return TValue::FromInt(parts[int(Part)]);
}

TDateTime Now() {
  const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm local{};
  localtime_r(&t, &local);
  return EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                        local.tm_min, local.tm_sec);
}

TValue GetDateFunction(TDBFExprNode&, const TArgs& a, const TExprContext&) {
  if (a.empty()) return TValue::FromDate(Now());
  return a[0].IsNull() ? TValue::Null() : TValue::FromDate(a[0].ToDate());
}

template <bool DayPart>
TValue DateOrTime(TDBFExprNode&, const TArgs& a, const TExprContext&) {
  if (a[0].IsNull()) return TValue::Null();
  // The whole part is the day and the fraction the time: 45000.75 splits into 45000 and 0.75,
  // which is 18:00. fabs keeps the time positive for negative values, so -1.25 gives 0.25.
  const double v = a[0].ToDate(), day = std::trunc(v);
  return TValue::FromDate(DayPart ? day : std::fabs(v - day));
}

TValue Aggregate(TDBFExprNode&, const TArgs&, const TExprContext&) { return TValue::Null(); }

constexpr int kMany = 1 << 30;

// A row gives the name, the least and greatest argument count and the result type, where 0 means
// the type of the first argument, then the aggregate flag. IIF and IF have no body, so their
// pointer must not be called. TRIM cuts the right side only, as RTRIM does.
const TExprFunction kFunctions[] = {
    {"UPPER", 1, 1, ftString, false, false, CaseFunction<AsciiUpper>},
    {"LOWER", 1, 1, ftString, false, false, CaseFunction<AsciiLower>},
    {"ANSIUPPER", 1, 1, ftString, false, false, CaseFunction<Cp1252Upper>},
    {"ANSILOWER", 1, 1, ftString, false, false, CaseFunction<Cp1252Lower>},
    {"DTOS", 1, 1, ftString, false, false, DateDigits<false>},
    {"DTTOS", 1, 1, ftString, false, false, DateDigits<true>},
    {"STR", 1, 3, ftString, false, false, StrFunction},
    {"VAL", 1, 1, ftString, false, false, ValFunction},
    {"STRZERO", 1, 2, ftString, false, false, StrZeroFunction},
    {"SPACE", 1, 1, ftString, false, false, SpaceFunction},
    {"LEFT", 2, 2, ftString, false, false, LeftFunction},
    {"RIGHT", 2, 2, ftString, false, false, RightFunction},
    {"SUBSTR", 2, 3, ftString, false, false, SubstrFunction},
    {"SUBSTRING", 2, 3, ftString, false, false, SubstrFunction},
    {"STUFF", 3, 4, ftString, false, false, StuffFunction},
    {"STRTRAN", 2, 5, ftString, false, false, StrTranFunction},
    {"ALLTRIM", 1, 1, ftString, false, false, TrimFunction<true, true>},
    {"TRIMLEFT", 1, 1, ftString, false, false, TrimFunction<true, false>},
    {"LTRIM", 1, 1, ftString, false, false, TrimFunction<true, false>},
    {"TRIMRIGHT", 1, 1, ftString, false, false, TrimFunction<false, true>},
    {"RTRIM", 1, 1, ftString, false, false, TrimFunction<false, true>},
    {"TRIM", 1, 1, ftString, false, false, TrimFunction<false, true>},
    {"YEAR", 1, 1, ftInteger, false, false, DatePart<TPart::Year>},
    {"MONTH", 1, 1, ftInteger, false, false, DatePart<TPart::Month>},
    {"DAY", 1, 1, ftInteger, false, false, DatePart<TPart::Day>},
    {"HOUR", 1, 1, ftInteger, false, false, DatePart<TPart::Hour>},
    {"MINUTE", 1, 1, ftInteger, false, false, DatePart<TPart::Minute>},
    {"SECOND", 1, 1, ftInteger, false, false, DatePart<TPart::Second>},
    {"GETDATE", 0, 1, ftDateTime, false, false, GetDateFunction},
    {"DATE", 1, 1, ftDate, false, false, DateOrTime<true>},
    {"TIME", 1, 1, ftTime, false, false, DateOrTime<false>},
    {"IIF", 3, 3, ftString, false, true, nullptr},
    {"IF", 3, 3, ftString, false, true, nullptr},
    {"SUM", 0, kMany, ftFloat, true, false, Aggregate},
    {"AVG", 0, kMany, ftFloat, true, false, Aggregate},
    {"MIN", 0, kMany, 0, true, false, Aggregate},
    {"MAX", 0, kMany, 0, true, false, Aggregate},
    {"COUNT", 0, kMany, ftInteger, true, false, Aggregate},
};

}  // namespace

// A null result sends WordPrimary on to read the word as a literal or a field.
const TExprFunction* FindFunction(std::string_view name) {
  for (const TExprFunction& f : kFunctions) {
    if (EqualsIgnoringAsciiCase(f.name, name)) return &f;
  }
  return nullptr;
}

// Both bounds are inclusive, so STR accepts 1 to 3 arguments. An error in SUBSTRING names SUBSTR.
void CheckArgumentCount(const TExprFunction& f, size_t count) {
  if (count < size_t(f.minArgs) || count > size_t(f.maxArgs))
    throw Exception(
        fmt::format("TDBFExprParser.Execute: Incorrect number of arguments in {} call.",
                    std::string_view(f.name) == "SUBSTRING" ? "SUBSTR" : f.name));
}

// The length has 64 bits so that callers can pass the sum of two sizes without overflow. Exactly
// kMaxExprText passes, and so does a negative length.
void CheckTextLength(int64_t length, std::string_view where) {
  if (length > kMaxExprText)
    throw Exception(fmt::format("TDBFExprParser.Execute: Text longer than {} characters in {}.",
                                kMaxExprText, where));
}

}  // namespace kvr
