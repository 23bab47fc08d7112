#pragma once

#include <QString>

// What the journal could not write before the end of the run.
struct JournalUnwritten {
    qsizetype records = 0; // 0: everything is in the journal
    qsizetype starts = 0;
    QString keptIn; // the kept file; empty when it could not be written
    QString text;   // what happened, in one sentence
};

// How an opening went.
struct JournalOpening {
    bool recording = false;
    bool readable = false;
    QString problem;
    // The file opened: the path given, or the journal beside it (JournalFile::FallbackPath).
    QString path;
};
