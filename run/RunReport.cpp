/*
 * Turns run data into the form the reports carry: checked dates, the list of catalogue files read,
 * and errors with their context.
 */
#include "run/RunReport.h"

#include <cstdio>

#include "platform/Host.h"

namespace kvr {

std::string IsoDateText(int year, int month, int day) {
  TDateTime date;
  // The encoded date is not used; encoding only rejects impossible days such as 30 February.
  if (!TryEncodeDate(year, month, day, date)) return {};
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
  return text;
}

std::vector<const TInputFileReport*> TCatalogueReport::Files() const {
  std::vector<const TInputFileReport*> files;
  for (const std::optional<TInputFileReport>* file : {&tabelas, &anexos, &reference})
    if (*file) files.push_back(&**file);
  return files;
}

TRunError TRunError::Of(const Exception& error) {
  const TErrorContext& context = error.Context();
  TRunError out{ErrorBoxText(error.Message()), context.file, context.field, std::nullopt,
                std::nullopt, ContextText(context)};
  if (context.record) out.record = *context.record;
  // An empty reason leaves the field without a value instead of holding an empty text.
  if (const std::string reason = OsReasonText(context); !reason.empty()) out.reason = reason;
  return out;
}

}  // namespace kvr
