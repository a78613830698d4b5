#pragma once
// The program speaks Brazilian Portuguese whatever the system's language:
// Qt's own texts (the file dialogs, the log's context menu, the buttons of
// the message boxes) are loaded from Qt's pt_BR translations, as installed
// with the Qt libraries. Numbers and dates keep following the user's
// regional settings; only texts change.
class QCoreApplication;

namespace kvr {

// Installs the translations into the application; false when they are not
// installed (Qt's texts then stay in English).
bool InstallQtTranslations(QCoreApplication& application);

}  // namespace kvr
