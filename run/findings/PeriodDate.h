#pragma once
// The reference period's bounds (inivig, fimvig of DadosQdl.DBF) as dates:
// the texts hold eight digits YYYYMMDD. Reports give them also as ISO
// dates, and comparing two deliveries asks whether one period follows the
// other.
#include <optional>
#include <string>
#include <string_view>

#include "platform/DateTime.h"

namespace kvr {

// The date an eight-digit YYYYMMDD text names; none for any other text or
// a day that is no calendar date.
std::optional<TDateTime> PeriodDate(std::string_view text);

// The ISO form (YYYY-MM-DD) of a bound that is a date; the text as it is
// otherwise.
std::string PeriodIsoText(std::string_view text);

// The period starting at `start` follows the one ending at `previousEnd`:
// both are dates and start is the day after.
bool PeriodFollows(std::string_view previousEnd, std::string_view start);

}  // namespace kvr
