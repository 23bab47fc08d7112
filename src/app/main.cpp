#include "clockparameters.h"
#include "frmmain.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QScreen>
#include <QStyle>

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("startclock-controller"));
    QApplication::setApplicationVersion(QStringLiteral(PROJECT_VERSION_TEXT));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Drives a race start clock over a serial line."));
    parser.addHelpOption();
    parser.addVersionOption();
    // Com1 to Com4 are /dev/ttyS0 to /dev/ttyS3 (COM1 to COM4 on Windows) unless mapped here.
    QList<QCommandLineOption> comOptions;
    for (int n = 1; n <= 4; ++n) {
        comOptions.append(QCommandLineOption(
            QStringLiteral("com%1").arg(n),
            QStringLiteral("Open PATH, a serial device, when Com%1 is chosen.").arg(n),
            QStringLiteral("PATH")));
        parser.addOption(comOptions.last());
    }
    parser.process(app);

    ClockParameters params;
    frmMain window(params);
    for (int n = 1; n <= 4; ++n) {
        if (parser.isSet(comOptions.at(n - 1)))
            window.setComPortPath(n, parser.value(comOptions.at(n - 1)));
    }
    window.adjustSize();
    window.setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, window.size(),
                                           window.screen()->availableGeometry()));
    window.show();
    return app.exec();
}
