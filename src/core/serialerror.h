#pragma once

// Numbers carried by a failed port operation. The port dialog tells 8002, 8005 and 8025 apart,
// steps over 8012 and shows every other one as it is.
namespace SerialError {
inline constexpr int None = 0;
// No such device, a device node with no line behind it, a port number outside 1 to 4, a path
// longer than the system allows, or a path that is not a serial device.
inline constexpr int NoSuchPort = 8002;
// Opened or locked by another program (under this name or another one for the same device).
inline constexpr int InUse = 8005;
// The operation needs an open port.
inline constexpr int NotOpen = 8012;
inline constexpr int ReadFailed = 8020;
// Refused by the port, or fewer bytes taken than given.
inline constexpr int WriteFailed = 8021;
// The device went away while open (adapter pulled, far end of a pseudo-terminal closed).
inline constexpr int DeviceLost = 8022;
// The device refused the line settings or an operation (not a serial line after all).
inline constexpr int SettingRefused = 8023;
inline constexpr int TimedOut = 8024;
// The system refuses this user the device (on Linux: not a member of the device's group).
inline constexpr int AccessRefused = 8025;
inline constexpr int Unknown = 8029;
} // namespace SerialError
