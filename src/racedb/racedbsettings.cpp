/*
 * Reads and writes the race database's URI and station name under their own group in the
 * user-scope settings file kept with the port bindings. Both methods do nothing, and load returns
 * empty values, while HomeFolderProblem reports anything.
 */
#include "racedbsettings.h"

#include "homefolder.h"

#include <QSettings>

namespace {

// The file the port bindings are kept in.
const QString Organisation = QStringLiteral("startclock-controller");
const QString Application = QStringLiteral("ports");
const QString Group = QStringLiteral("RaceDatabase");

} // namespace

RaceDbSettings RaceDbSettings::load() {
    if (!HomeFolderProblem().isEmpty())
        return {};
    QSettings settings(QSettings::UserScope, Organisation, Application);
    settings.beginGroup(Group);
    return {settings.value(QStringLiteral("uri")).toString(),
            settings.value(QStringLiteral("station")).toString()};
}

void RaceDbSettings::store(const RaceDbSettings &stored) {
    if (!HomeFolderProblem().isEmpty())
        return;
    QSettings settings(QSettings::UserScope, Organisation, Application);
    // The whole group is removed first, so a cleared station or an empty URI leaves no old value
    // behind.
    settings.remove(Group);
    if (!stored.isSet())
        return;
    settings.beginGroup(Group);
    settings.setValue(QStringLiteral("uri"), stored.uri);
    if (!stored.station.isEmpty())
        settings.setValue(QStringLiteral("station"), stored.station);
}
