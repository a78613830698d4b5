#include "platform/QtLocale.h"

#include <QCollator>
#include <QRegularExpression>
#include <QString>
#include <memory>

#include "platform/Cp1252.h"

namespace kvr {

namespace {

QString FromCp1252(std::string_view bytes) {
  QString text;
  text.reserve(static_cast<qsizetype>(bytes.size()));
  for (unsigned char c : bytes) text.append(QChar(static_cast<char16_t>(Cp1252ToUnicode(c))));
  return text;
}

// A separator as one Windows-1252 byte; a narrow or plain no-break space
// becomes 0xA0, anything else without a byte keeps the C locale's value.
char SeparatorByte(const QString& separator, char fallback) {
  if (separator.size() != 1) return fallback;
  const char16_t cp = separator.at(0).unicode();
  if (cp == 0x202F) return '\xa0';
  return Cp1252FromUnicode(cp, fallback);
}

std::string PatternBytes(const QString& pattern) {
  std::string out;
  for (QChar c : pattern) out += Cp1252FromUnicode(c.unicode(), ' ');
  return out;
}

// The long time pattern without its time-zone letters ("t", "tttt").
QString WithoutTimeZone(QString pattern) {
  pattern.remove(QRegularExpression(QStringLiteral("\\s*t+")));
  return pattern.trimmed();
}

// The short date pattern, or dd/MM/yyyy when it spells out names.
QString NumericDatePattern(const QString& pattern) {
  static const QRegularExpression names(QStringLiteral("MMM|ddd"));
  return pattern.contains(names) ? QStringLiteral("dd/MM/yyyy") : pattern;
}

}  // namespace

TFormatSettings FormatSettingsOf(const QLocale& locale) {
  TFormatSettings s = TFormatSettings::C();
  s.DecimalSeparator = SeparatorByte(locale.decimalPoint(), '.');
  s.ThousandSeparator = SeparatorByte(locale.groupSeparator(), ',');
  s.ShortDateFormat = PatternBytes(NumericDatePattern(locale.dateFormat(QLocale::ShortFormat)));
  s.LongTimeFormat = PatternBytes(WithoutTimeZone(locale.timeFormat(QLocale::LongFormat)));
  auto collator = std::make_shared<QCollator>(locale);
  collator->setCaseSensitivity(Qt::CaseSensitive);
  s.CompareText = [collator](std::string_view a, std::string_view b) {
    // The collator ignores some characters; ties of different texts go by
    // their bytes, so that 0 means equal bytes.
    const int c = collator->compare(FromCp1252(a), FromCp1252(b));
    return c != 0 ? c : CompareBytes(a, b);
  };
  return s;
}

TFormatSettings SystemFormatSettings() { return FormatSettingsOf(QLocale::system()); }

}  // namespace kvr
