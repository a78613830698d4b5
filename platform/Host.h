#pragma once
// What the criticism run asks of the program around it (the window, the
// batch front end, or a test): the result log, the progress position, the
// modal message, the program's folders and the clock. Texts are
// Windows-1252; paths are the file system's names (Cp1252.h).
//
// The seam's vocabulary lives here with it, though it is the run's: the
// result log (ResultLog.h), the phases of the record progress and the
// progress step. THost names them, so they cannot move to run/ without an
// include from the platform upward.
#include <cstdint>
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
  // How far the run has gone through the records of its current phase:
  // the records up to number `done` of the `total` the file holds (deleted
  // ones included). Told every few thousand records (kRecordProgressStep
  // while a data file is read and while the policy index is built, whose
  // risks records count as the Policies phase before the claims looked up)
  // and at a phase's end; a host that shows nothing of it ignores it. A
  // host may raise here to stop the run, which then unwinds as on an error
  // (its temporary files removed).
  enum class TPhase { Risks, Claims, Policies };
  virtual void ShowRecordProgress(TPhase /*phase*/, uint64_t /*done*/, uint64_t /*total*/) {}
  // A modal message with one OK button, captioned with the application
  // title; returns when the user closes it.
  virtual void ShowMessage(const std::string& text) = 0;
  // The invalid-date message of the field checks ("Data Inválida : " and
  // the value); a host may let the user silence the rest of a run's.
  virtual void ShowDateMessage(const std::string& text) { ShowMessage(text); }
  // The program folder (the file system's name), with a trailing separator:
  // where the catalogue is read from and the temporary apolice.ntx is
  // written. The front ends look it up with CatalogueFolder
  // (platform/ProgramFolders.h) unless the user names one.
  virtual std::string ProgramFolder() = 0;
  // A fresh private folder (mode 0700, with a trailing separator) for the
  // policy index when the program folder will not take it; empty when none
  // can be made. By default MakePrivateFolder (platform/ProgramFolders.h).
  virtual std::string PrivateFolder();
  virtual TDateTime Now() = 0;
};

// Records read between two record-progress reports of a data file.
inline constexpr uint32_t kRecordProgressStep = 4096;

// The text the application's error box shows for an error message: a full
// stop is appended when the last character sorts after "." (a text ending in
// ")" gets none).
std::string ErrorBoxText(const std::string& message);

// The application title, caption of every message box.
inline constexpr const char* kApplicationTitle = "VERURIVIZORU KVR";

}  // namespace kvr
