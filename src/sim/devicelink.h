#pragma once

#include <QString>

// A symbolic link to the clock's device, so that the controller can be pointed at a path that
// does not change from one run to the next. The link is made only where nothing is: a file, a
// directory, another clock's link or one left behind stays as it is. It is removed only while
// it still points at this clock's device, so a path taken over in the meantime is left alone.
class DeviceLink {
public:
    DeviceLink() = default;
    ~DeviceLink() { remove(); }
    DeviceLink(const DeviceLink &) = delete;
    DeviceLink &operator=(const DeviceLink &) = delete;

    // False, with the reason in errorString(), when the link cannot be made.
    bool create(const QString &path, const QString &device);
    void remove();
    QString errorString() const { return m_errorString; }

private:
    QString m_path;
    QString m_device;
    QString m_errorString;
};
