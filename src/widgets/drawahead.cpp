// Draws one of the program's SVG pictures ahead, at build time, for a window that shows it at
// start-up: drawahead SVG WIDTH HEIGHT RATIO OUTPUT writes the picture's pixels, raw
// premultiplied ARGB32, as SvgImage() draws them. Reading them back costs the window a copy
// instead of parsing the SVG and loading the fonts of its text.

#include "svgimage.h"

#include <QFile>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char *argv[]) {
    // No display is needed to draw into an image.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 6) {
        std::fprintf(stderr, "usage: drawahead SVG WIDTH HEIGHT RATIO OUTPUT\n");
        return 2;
    }
    const QSize size(args.at(2).toInt(), args.at(3).toInt());
    const int ratio = args.at(4).toInt();
    const QImage image = SvgImage(args.at(1), size, ratio);
    if (image.isNull() || size.isEmpty() || ratio < 1) {
        std::fprintf(stderr, "drawahead: cannot draw %s\n", qPrintable(args.at(1)));
        return 1;
    }
    QFile out(args.at(5));
    if (!out.open(QIODevice::WriteOnly) ||
        out.write(reinterpret_cast<const char *>(image.constBits()), image.sizeInBytes()) !=
            image.sizeInBytes() ||
        !out.flush()) {
        std::fprintf(stderr, "drawahead: cannot write %s\n", qPrintable(args.at(5)));
        return 1;
    }
    return 0;
}
