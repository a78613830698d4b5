#pragma once
// The user's regional settings read through Qt Core (QLocale::system(),
// which follows LC_ALL / LC_NUMERIC / LANG): decimal point, group separator,
// the ShortFormat date pattern, the LongFormat time pattern without its time
// zone part, and a case-sensitive QCollator for the locale.
//
// Adjustments, so that what is written can be read back and compared:
// - a separator without a Windows-1252 byte falls back to the C locale's
//   (a narrow no-break space becomes the no-break space 0xA0);
// - a short date pattern that names months or days (the C locale's
//   "d MMM yyyy") is replaced by "dd/MM/yyyy", since dates are read back
//   in the short date format as digits;
// - texts the collator calls equal although their bytes differ (it ignores
//   some control characters) are ordered by their bytes, so the comparison is
//   a strict total order that is 0 exactly for equal bytes.
#include <QLocale>

#include "platform/Locale.h"

namespace kvr {

TFormatSettings FormatSettingsOf(const QLocale& locale);
// FormatSettingsOf(QLocale::system()).
TFormatSettings SystemFormatSettings();

}  // namespace kvr
