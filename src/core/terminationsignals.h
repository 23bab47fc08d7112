#pragma once

// Makes SIGTERM, SIGINT and SIGHUP end the event loop of the running QCoreApplication (and so
// run the normal shutdown: ports released, files removed) instead of killing the process on the
// spot. Call once, after the application object exists. Does nothing where there are no POSIX
// signals.
void QuitOnTerminationSignals();

// A write to a pipe whose reader has gone fails (EPIPE) instead of ending the process, so the
// program can end in its own way. Does nothing where there are no POSIX signals.
void IgnoreBrokenPipe();
