// SPDX-License-Identifier: MIT
#ifndef PTZ_APP_LOCALIZATION_H
#define PTZ_APP_LOCALIZATION_H

#include <QString>

class QCoreApplication;

// Where the installed program keeps its compiled translations: a fixed path
// relative to the executable, so that any install prefix works, and the
// build tree mirrors it for the program built there.
QString installedTranslationsDirectory();

// Installs on app the translators for the user's language: the panel's own
// (ptz-panel_<language>.qm from directory) and Qt's (qtbase, for the texts
// Qt itself shows, such as a value field's context menu). The language is
// the messages locale as for any program (LC_ALL, LC_MESSAGES, LANG, with
// LANGUAGE as the preference list); with no translation for it, or under
// the C locale, nothing is installed and the English source texts show.
void installTranslations(QCoreApplication &app, const QString &directory);

#endif
