/*
 * Installs, for one locale, the program's own catalogue and Qt's base catalogue, each only when it
 * loads.
 */
#include "programlanguage.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

bool InstallProgramLanguage(const QLocale &locale, QObject *owner) {
    // Embedded in the program (see CMakeLists.txt): no file to lose beside it.
    auto *program = new QTranslator(owner);
    // Looks for a file named from the locale's languages, such as startclock-controller_de, among
    // the embedded resources.
    const bool found = program->load(locale, QStringLiteral("startclock-controller"),
                                     QStringLiteral("_"), QStringLiteral(":/i18n"));
    // A translator that found nothing is deleted at once rather than kept as a child of owner.
    if (found)
        QCoreApplication::installTranslator(program);
    else
        delete program;
    auto *qt = new QTranslator(owner);
    if (qt->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qt);
    else
        delete qt;
    // Qt's catalogue does not change the answer; without it, the standard dialogs keep their
    // untranslated texts.
    return found;
}
