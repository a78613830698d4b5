/*
 * Loads Qt's base texts for one fixed locale and installs them in the application.
 */
#include "app/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace kvr {

bool InstallQtTranslations(QCoreApplication& application) {
  // The application is the parent and frees it: installTranslator takes no ownership, and the
  // translator must outlive this call.
  auto* translator = new QTranslator(&application);
  if (!translator->load(QLocale(QLocale::Portuguese, QLocale::Brazil), "qtbase", "_",
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;
    return false;
  }
  return QCoreApplication::installTranslator(translator);
}

}  // namespace kvr
