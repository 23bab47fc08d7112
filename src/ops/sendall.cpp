#include "sendall.h"

#include "clockparameters.h"
#include "commandframe.h"
#include "countdownpointer.h"
#include "frmmain.h"
#include "pauseaftercommand.h"

#include <QPointer>

namespace {

using CommandText = QString (*)(const ClockParameters &);

struct Step {
    int digit;        // shown beside the pointer's arrow
    CommandText text; // built when the step comes, from the values stored at that moment
    bool gpsOnly;
};

constexpr Step Steps[] = {
    {6, CommandDiskRed, false},   {5, CommandDiskYellow, false}, {4, CommandDiskGreen, false},
    {3, CommandCountDown, false}, {2, CommandSingleBeep, false}, {1, CommandContinuousBeep, false},
    {0, CommandGmtOffset, true},  {0, CommandPrecision, false},
};

} // namespace

void RunSendAllSequence(frmMain &window) {
    // The pauses serve events: the operator may quit, or the port may be lost, while we wait.
    // Nothing is written after that, and the pointer is always given back.
    QPointer<frmMain> main(&window);
    const auto goneAway = [&main] {
        return !main || main->isClosing() || !main->isPortOpen();
    };

    bool pointerSet = false;
    for (const Step &step : Steps) {
        if (step.gpsOnly && !main->parameters().ClockIsGps)
            continue;
        const QCursor pointer = CountdownPointer(step.digit);
        if (pointerSet) {
            ScreenPointer::change(pointer);
        } else {
            ScreenPointer::begin(pointer);
            pointerSet = true;
        }
        main->ResetCommandStatus();
        main->SendClockCommand(step.text(main->parameters()));
        PauseAfterCommand();
        if (goneAway()) {
            ScreenPointer::end();
            return;
        }
    }
    ScreenPointer::change(QCursor(Qt::WaitCursor));
    main->ResetCommandStatus();
    main->SendClockCommand(CommandEndOfParameters());
    ScreenPointer::end();
}
