#pragma once
// The locale of the interface language: numbers on screen and Qt's own dialogs (the save
// dialog, the standard buttons) follow the language the window speaks, not the system's.

#include <QLocale>
#include <QString>

#include <cstdint>

class QCoreApplication;

namespace pellvane {

// The locale of the active translation (English when none is active).
QLocale InterfaceLocale();

// A file size as ReportText's ReadableSize gives it, with the locale's decimal separator:
// "554,5 KB" in German.
QString LocalizedSize(uint64_t bytes, const QLocale& locale);

// Loads Qt's translations of its own texts ("qtbase_de", "qtbase_zh_CN") for the interface
// language from Qt's translation folder; false when there are none to load (English, or Qt's
// translations are not installed).
bool InstallQtTranslations(QCoreApplication& application);

} // namespace pellvane
