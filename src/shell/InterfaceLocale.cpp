/*
 * Maps the active translation to a QLocale, which then sets the decimal separator of file sizes
 * and loads Qt's own translations.
 */
#include "shell/InterfaceLocale.h"

#include "report/ReportText.h"
#include "shell/Language.h"
#include "shell/Locale.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

namespace pellvane {

QLocale InterfaceLocale() {
    const int32_t localeId = CurrentTranslation().localeId;
    // Gives English both when the ID is 0 and when no translation file is active.
    if (localeId == 0 || CurrentTranslation().activeFile.empty()) return QLocale(QLocale::English);
    return QLocale(QString::fromStdString(PosixNameOfLocaleId(localeId)));
}

QString LocalizedSize(uint64_t bytes, const QLocale& locale) {
    QString size = QString::fromStdString(ReadableSize(bytes));
    // ReadableSize writes a dot only in its one decimal, so "554.5 KB" becomes "554,5 KB" in
    // German.
    return size.replace(QLatin1Char('.'), locale.decimalPoint());
}

bool InstallQtTranslations(QCoreApplication& application) {
    const QLocale locale = InterfaceLocale();
    if (locale.language() == QLocale::English) return false;
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    // Once parented, the translator is freed with the application even if installTranslator fails.
    translator->setParent(&application); // the application keeps it as long as it runs
    return QCoreApplication::installTranslator(translator.release());
}

} // namespace pellvane
