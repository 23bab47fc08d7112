#pragma once

// Makes the system's requests to end (SIGTERM, SIGINT and SIGHUP; on Windows a console's Ctrl+C,
// Ctrl+Break or closing) end the event loop of the running QCoreApplication, and so run the
// normal shutdown (ports released, files removed), instead of killing the process on the spot.
// Call once, after the application object exists.
void QuitOnTerminationSignals();

// A write to a pipe whose reader has gone fails (EPIPE) instead of ending the process, so the
// program can end in its own way. (Windows has no such signal: the write fails by itself.)
void IgnoreBrokenPipe();
