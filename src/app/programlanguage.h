#pragma once

class QLocale;
class QObject;

// Loads the windows' catalogue for the locale and Qt's own (the standard dialogs' buttons) from
// where Qt keeps it; each is installed only where one fits, so the source texts stay otherwise.
// The translators are children of owner: deleting it takes them out again. Answers whether the
// windows' catalogue was found.
bool InstallProgramLanguage(const QLocale &locale, QObject *owner);
