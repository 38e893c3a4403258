// SPDX-License-Identifier: MIT
#include "localization.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace {

void installIfFound(QCoreApplication &app, const QLocale &locale, const QString &name,
                    const QString &directory)
{
    auto *translator = new QTranslator(&app);
    if (translator->load(locale, name, QStringLiteral("_"), directory))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
}

} // namespace

QString installedTranslationsDirectory()
{
    return QDir(QCoreApplication::applicationDirPath())
        .filePath(QStringLiteral(PTZ_TRANSLATIONS_FROM_BINDIR));
}

void installTranslations(QCoreApplication &app, const QString &directory)
{
    const QLocale locale;
    // glibc ignores LANGUAGE while the messages locale is C, and so does
    // the panel: LANG=C means the English texts whatever LANGUAGE holds,
    // which Qt's list of UI languages alone would not give.
    if (locale.language() == QLocale::C)
        return;
    installIfFound(app, locale, QStringLiteral("qtbase"),
                   QLibraryInfo::location(QLibraryInfo::TranslationsPath));
    installIfFound(app, locale, QStringLiteral("ptz-panel"), directory);
}
