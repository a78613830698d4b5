#pragma once
// The user's regional settings read through Qt Core (QLocale::system(),
// which follows LC_ALL / LC_NUMERIC / LANG): decimal point, group separator,
// the ShortFormat date pattern, the LongFormat time pattern without its time
// zone part, and a case-sensitive QCollator for the locale. Characters that
// have no Windows-1252 byte fall back to the C locale's.
#include "platform/Locale.h"

namespace kvr {

TFormatSettings SystemFormatSettings();

}  // namespace kvr
