#pragma once

#include <functional>

class QObject;

// Makes the system's requests to end (SIGTERM, SIGINT and SIGHUP; on Windows a console's Ctrl+C,
// Ctrl+Break or closing) end the event loop of the running QCoreApplication, and so run the
// normal shutdown (ports released, files removed), instead of killing the process on the spot.
// Call once, after the application object exists.
void QuitOnTerminationSignals();

// A write to a pipe whose reader has gone fails (EPIPE) instead of ending the process, so the
// program can end in its own way. (Windows has no such signal: the write fails by itself.)
void IgnoreBrokenPipe();

// Calls `gone` once, in `context`'s thread, when the reader of the pipe at descriptor `fd` has
// gone, with nothing written: a program with nothing to print (`startclock starts --follow |
// head -1` on a quiet journal) ends with its reader, not at its next write. Nothing happens
// where `fd` is not the writing end of a pipe (a terminal, a file) or the system cannot tell
// (Windows, where the next write fails).
void WhenReaderGoes(int fd, QObject *context, const std::function<void()> &gone);
