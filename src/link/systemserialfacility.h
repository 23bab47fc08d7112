#pragma once

class SerialFacility;

// The serial facility of this system: on POSIX systems the port on its own file descriptor
// (PosixSerialFacility), elsewhere QSerialPort (QSerialFacility).
SerialFacility *NewSystemSerialFacility();
