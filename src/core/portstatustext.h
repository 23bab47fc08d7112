#pragma once

#include <QString>

// What the port dialog says of a port's opening: "> OK <", ">ERR: OCCUPIED<",
// ">ERR: NOT EXIST<", ">ERR: NO ACCESS<", or "> ERROR: n <" for any other error number.
// Empty for SerialError::NotOpen, which the dialog does not show.
QString PortStatusText(int errorNumber);

// What is wrong with a path that exists but was refused as a port: "a folder, not a serial
// device", "a file, not a serial device", or "not a serial device" for any other kind. Empty
// when nothing is at the path (or a folder on the way is closed): the port's refusal says it.
QString NotSerialDeviceText(const QString &path);

// A failed port operation's number in a few words ("the device went away"); the number itself
// for one without words of its own.
QString SerialErrorWords(int errorNumber);
