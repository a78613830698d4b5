#pragma once
// Where a file dialog of the window starts: from the name chosen last with
// it in this session; before any choice, in the folder a choice was made in
// last, in any session (kept with QSettings, organisation and application
// "kvr"), with the dialog's name pattern; else from the pattern alone (the
// dialog's own folder). A remembered folder that no longer exists is passed
// over. Only folders are kept, never a file name: the window's edit boxes
// always start empty.
#include <QString>

namespace kvr {

class TDialogStart {
 public:
  // settingsKey: the key of the remembered folder; pattern: the name the
  // dialog shows before any choice ("" or e.g. "*.txt").
  TDialogStart(QString settingsKey, QString pattern);

  QString StartName() const;
  // The user confirmed `name`: the next opening starts from it, and its
  // folder is remembered.
  void Chosen(const QString& name);

 private:
  QString settingsKey_, pattern_, lastName_;
};

}  // namespace kvr
