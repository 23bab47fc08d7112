#pragma once

class frmMain;

// "Send parameters to Clock": the whole parameter set in its fixed order (DR, DY, DG, TC, BS,
// BC, TG for a GPS clock, TP, then PS), a pause after every command but the last, and the
// screen pointer counting down from 6 to 0. Returns early, with the pointer restored, when
// the window is closing or the port has gone during a pause.
void RunSendAllSequence(frmMain &window);
