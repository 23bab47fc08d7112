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
    parser.process(app);

    ClockParameters params;
    frmMain window(params);
    window.adjustSize();
    window.setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, window.size(),
                                           window.screen()->availableGeometry()));
    window.show();
    return app.exec();
}
