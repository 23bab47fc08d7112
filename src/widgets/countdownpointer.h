#pragma once

#include <QCursor>

// The send-all sequence's mouse pointers: a 32 x 32 two-colour arrow with its hot spot at the
// top-left corner and a small seven-segment digit below and right of it.
QCursor CountdownPointer(int digit);

// The screen-wide pointer of a running sequence. Sequences may nest (a second send-all
// started during a pause), so each one pushes its own entry on Qt's override-cursor stack
// and pops it at its end; the observer sees every change, for the tests.
namespace ScreenPointer {
void begin(const QCursor &cursor);
void change(const QCursor &cursor);
void end();

using Observer = void (*)(const QCursor *cursor); // nullptr: back to the previous pointer
void setObserver(Observer observer);
} // namespace ScreenPointer
