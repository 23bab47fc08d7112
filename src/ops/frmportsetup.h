#pragma once

#include "devicebinding.h"

#include <QDialog>

#include <array>
#include <functional>

class QComboBox;

namespace Ui {
class frmPortSetup;
}

// Port setup: the serial devices present, and which of them Com1 to Com4 open (or each its
// usual name). Takes the stored bindings in and hands the chosen ones back; the list of devices
// is handed in, again whenever it changes while the dialog is open.
class frmPortSetup : public QDialog {
    Q_OBJECT

public:
    explicit frmPortSetup(const std::array<DeviceBinding, 4> &bindings, QWidget *parent = nullptr);
    ~frmPortSetup() override;

    // Lists the devices; each Com keeps its choice, shown as "not present" when its device is
    // not among them.
    void setDevices(const QList<SerialDeviceInfo> &devices);
    // The binding chosen for Com n (1 to 4).
    DeviceBinding binding(int comNumber) const;
    // The check a typed device passes before it can be bound, and that tells a bound device
    // that is there from one that is not: SerialError::None, or the error its opening would
    // meet. Without one, every typed device is taken.
    void setDeviceCheck(std::function<int(const QString &)> check);

private:
    void fillChoices(int index, const DeviceBinding &chosen);
    // "Other device ...": a path typed for Com n, checked, then bound (or refused, and the
    // choice before it kept).
    void chooseOtherDevice(int index);
    bool isThere(const QString &path) const;

    Ui::frmPortSetup *m_ui;
    std::array<QComboBox *, 4> m_cboCom;
    QList<SerialDeviceInfo> m_devices;
    std::function<int(const QString &)> m_checkDevice;
    // Each Com's choice before "Other device ..." was picked.
    std::array<int, 4> m_lastChoice{};
};
