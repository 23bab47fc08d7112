#include "systembeep.h"

#include <QApplication>

namespace {
int g_beepCount = 0;
}

void SystemBeep() {
    ++g_beepCount;
    QApplication::beep();
}

int SystemBeepCount() {
    return g_beepCount;
}
