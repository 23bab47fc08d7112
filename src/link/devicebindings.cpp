/*
 * Keeps each Com port's device path and serial number in a per-user QSettings store, one group per
 * port named "Com<n>". load reads that group, forRun puts a command-line path ahead of it, and
 * store writes or clears it; load and store both do nothing while HomeFolderProblem reports a
 * problem.
 */
#include "devicebindings.h"

#include "homefolder.h"

#include <QSettings>

namespace {

// One file for both programs, whatever each calls itself.
const QString Organisation = QStringLiteral("startclock-controller");
const QString Application = QStringLiteral("ports");

QString Group(int comNumber) {
    return QStringLiteral("Com%1").arg(comNumber);
}

} // namespace

// Without a usable home folder nothing is bound: the settings file would land somewhere else.
DeviceBinding DeviceBindings::load(int comNumber) {
    if (!HomeFolderProblem().isEmpty())
        return {};
    QSettings settings(QSettings::UserScope, Organisation, Application);
    settings.beginGroup(Group(comNumber));
    return {settings.value(QStringLiteral("device")).toString(),
            settings.value(QStringLiteral("serialNumber")).toString()};
}

DeviceBinding DeviceBindings::forRun(int comNumber, const QString &commandLinePath) {
    // A command-line path comes with no serial number, and the stored binding is not read at all.
    if (!commandLinePath.isEmpty())
        return {commandLinePath, {}};
    return load(comNumber);
}

void DeviceBindings::store(int comNumber, const DeviceBinding &binding) {
    if (!HomeFolderProblem().isEmpty())
        return;
    QSettings settings(QSettings::UserScope, Organisation, Application);
    if (binding.isDefault()) {
        // The whole group goes, so a later load reads empty values for both keys.
        settings.remove(Group(comNumber));
        return;
    }
    settings.beginGroup(Group(comNumber));
    settings.setValue(QStringLiteral("device"), binding.path);
    if (binding.serialNumber.isEmpty())
        settings.remove(QStringLiteral("serialNumber"));
    else
        settings.setValue(QStringLiteral("serialNumber"), binding.serialNumber);
}
