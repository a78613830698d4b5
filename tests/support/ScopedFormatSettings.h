#pragma once
// Installs fixed regional settings for the lifetime of the object and puts
// the previous ones back afterwards, so tests do not depend on the machine's
// locale nor on each other.
#include "platform/Locale.h"

namespace kvr::test {

class TScopedFormatSettings {
 public:
  explicit TScopedFormatSettings(TFormatSettings settings) : saved_(FormatSettings()) {
    SetFormatSettings(std::move(settings));
  }
  ~TScopedFormatSettings() { SetFormatSettings(saved_); }
  TScopedFormatSettings(const TScopedFormatSettings&) = delete;
  TScopedFormatSettings& operator=(const TScopedFormatSettings&) = delete;

 private:
  TFormatSettings saved_;
};

}  // namespace kvr::test
