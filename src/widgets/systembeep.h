#pragma once

// The system beep with which a dialog refuses a value. Every call is counted, so that a test
// can tell whether the operator was told "no" (the beep itself is not observable).
void SystemBeep();
int SystemBeepCount();
