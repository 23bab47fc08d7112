#include "widgetfonts.h"

#include <QFontDatabase>
#include <QFontInfo>

QFont FixedPitchFont(qreal pointSize, bool bold, QFont::StyleStrategy strategy) {
    // Asked for as it is used, so that the font the check loads is the one drawn with.
    const auto sized = [&](QFont font) {
        font.setPointSizeF(pointSize);
        font.setBold(bold);
        font.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | strategy));
        return font;
    };
    QFont font = sized(QFont(QStringLiteral("Courier New")));
    font.setStyleHint(QFont::Monospace,
                      QFont::StyleStrategy(QFont::PreferMatch | font.styleStrategy()));
    if (QFontInfo(font).fixedPitch())
        return font;
    return sized(QFontDatabase::systemFont(QFontDatabase::FixedFont));
}

QFont ProgramFont() {
    QFont font(QStringLiteral("Arial"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(8.25);
    return font;
}
