#pragma once

#include "serialfacility.h"

#include <array>

// What the system's serial facilities share: Com 1 to 4, each opening its usual device or the
// device bound to it (PortDevice), and the Com chosen for the next opening.
class BoundSerialFacility : public SerialFacility {
    Q_OBJECT

public:
    using SerialFacility::SerialFacility;

    void setPortNumber(int portNumber) override { m_portNumber = portNumber; }
    int portNumber() const override { return m_portNumber; }
    void setPortPath(int portNumber, const QString &devicePath) override {
        setPortBinding(portNumber, {devicePath, {}});
    }
    void setPortBinding(int portNumber, const DeviceBinding &binding) override {
        if (portNumber >= 1 && portNumber <= static_cast<int>(m_bindings.size()))
            m_bindings[portNumber - 1] = binding;
    }
    QString deviceName(int portNumber) const override {
        if (portNumber < 1 || portNumber > static_cast<int>(m_bindings.size()))
            return {};
        return PortDevice(portNumber, m_bindings[portNumber - 1]);
    }

private:
    int m_portNumber = 1;
    std::array<DeviceBinding, 4> m_bindings;
};
