/*
 * Turns the last confirmed name, or a folder kept in the settings, into the name a file dialog
 * opens with.
 */
#include "app/DialogStart.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace kvr {

namespace {

QSettings Settings() { return QSettings("kvr", "kvr"); }

}  // namespace

TDialogStart::TDialogStart(QString settingsKey, QString pattern)
    : settingsKey_(std::move(settingsKey)), pattern_(std::move(pattern)) {}

QString TDialogStart::StartName() const {
  if (!lastName_.isEmpty()) return lastName_;
  const QString folder = Settings().value(settingsKey_).toString();
  if (folder.isEmpty() || !QFileInfo(folder).isAbsolute() || !QDir(folder).exists()) return pattern_;
  return folder + (folder.endsWith('/') ? "" : "/") + pattern_;
}

void TDialogStart::Chosen(const QString& name) {
  lastName_ = name;
  Settings().setValue(settingsKey_, QFileInfo(name).absolutePath());
}

}  // namespace kvr
