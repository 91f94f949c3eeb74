/*
 * Reads and writes per-user string settings through QSettings in the native format, in the user
 * scope, under one organisation and application name, keyed as "section/key". Each call opens a
 * QSettings of its own, so nothing is cached between calls. The named getters build on GetSetting:
 * they trim the value and fall back to a default when it is empty or unusable.
 */
#include "shell/Settings.h"

#include "analysis/exemplars/ExemplarLibrary.h"

#include <QSettings>

namespace pellvane {
namespace {

const QString kApplication = QStringLiteral("Pellvane");
const QString kDefaultWebSite = QStringLiteral("https://www.pellvane.com");

// "Validator" and "WebSite" give "Validator/WebSite", which QSettings treats as a key inside a
// group.
QString ValuePath(const QString& section, const QString& key) {
    return section + QLatin1Char('/') + key;
}

} // namespace

QString GetSetting(const QString& section, const QString& key, const QString& defaultValue) {
    const QSettings settings(QSettings::NativeFormat, QSettings::UserScope, kApplication, kApplication);
    return settings.value(ValuePath(section, key), defaultValue).toString();
}

void SaveSetting(const QString& section, const QString& key, const QString& value) {
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, kApplication, kApplication);
    settings.setValue(ValuePath(section, key), value);
}

QString WebSite() {
    QString site = GetSetting(QStringLiteral("Validator"), QStringLiteral("WebSite")).trimmed();
    // Every trailing slash is removed, so a value ending in "//" loses both, and the paths callers
    // append never make a double slash.
    while (site.endsWith(QLatin1Char('/')))
        site.chop(1);
    return site.isEmpty() ? kDefaultWebSite : site;
}

namespace {

// A value of "a.pem; ;b.pem" gives {"a.pem", "b.pem"}. Entries are trimmed, blank ones are
// dropped, and an unset key gives an empty list.
std::vector<std::string> FileList(const QString& key) {
    std::vector<std::string> files;
    for (const QString& file : GetSetting(QStringLiteral("Validator"), key).split(QLatin1Char(';')))
        if (!file.trimmed().isEmpty()) files.push_back(file.trimmed().toStdString());
    return files;
}

} // namespace

provenance::TrustSettings C2paTrust() {
    provenance::TrustSettings trust;
    trust.anchorFiles = FileList(QStringLiteral("C2paTrustAnchors"));
    trust.allowedFiles = FileList(QStringLiteral("C2paAllowed"));
    trust.configFile =
        GetSetting(QStringLiteral("Validator"), QStringLiteral("C2paTrustConfig")).trimmed().toStdString();
    return trust;
}

int EditorVersion() {
    bool isNumber = false;
    const int version =
        GetSetting(QStringLiteral("AppInfo"), QStringLiteral("EditorVersion")).trimmed().toInt(&isNumber);
    // A value that is not a whole number, such as "12x", gives 0, the same as a missing value.
    return isNumber ? version : 0;
}

QString ExemplarLibraryPath() {
    const QString path = GetSetting(QStringLiteral("Validator"), QStringLiteral("ExemplarLibrary")).trimmed();
    return path.isEmpty() ? QString::fromStdString(DefaultLibraryPath()) : path;
}

} // namespace pellvane
