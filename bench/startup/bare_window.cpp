// The yardstick: a Qt program that shows one empty window; with --text the window holds one
// line of text, so that it pays the font set-up as every real window does.
#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    QWidget window;
    window.resize(520, 190);
    if (QApplication::arguments().contains(QStringLiteral("--text")))
        new QLabel(QStringLiteral("Receive Buffer :"), &window);
    window.show();
    return app.exec();
}
