#pragma once

#include <QString>

// What the port dialog says of a port's opening: "> OK <", ">ERR: OCCUPIED<",
// ">ERR: NOT EXIST<", ">ERR: NO ACCESS<", or "> ERROR: n <" for any other error number.
// Empty for SerialError::NotOpen, which the dialog does not show.
QString PortStatusText(int errorNumber);
