#pragma once
// What the criticism run asks of the program around it (the window, the
// batch front end, or a test): the result log, the progress position, the
// modal message, the program folder and the clock. Texts are Windows-1252;
// paths are the file system's names (Cp1252.h).
#include <string>

#include "platform/DateTime.h"
#include "platform/ResultLog.h"

namespace kvr {

class THost {
 public:
  virtual ~THost() = default;
  virtual TResultLog& Log() = 0;
  // The vertical progress bar, 0..100; the window repaints at once.
  virtual void SetProgress(int position) = 0;
  // A modal message with one OK button, captioned with the application
  // title; returns when the user closes it.
  virtual void ShowMessage(const std::string& text) = 0;
  // The invalid-date message of the field checks ("Data Inválida : " and
  // the value); a host may let the user silence the rest of a run's.
  virtual void ShowDateMessage(const std::string& text) { ShowMessage(text); }
  // The program folder (the file system's name), with a trailing separator:
  // where the catalogue is read from and the temporary apolice.ntx is
  // written (run/CatalogueFolder.h).
  virtual std::string ProgramFolder() = 0;
  virtual TDateTime Now() = 0;
};

// The text the application's error box shows for an error message: a full
// stop is appended when the last character sorts after "." (a text ending in
// ")" gets none).
std::string ErrorBoxText(const std::string& message);

// The application title, caption of every message box.
inline constexpr const char* kApplicationTitle = "VERURIVIZORU KVR";

}  // namespace kvr
