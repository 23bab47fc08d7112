#pragma once

#include <QFont>

// "Courier New" where it is installed (or aliased by fontconfig), otherwise the system's
// fixed-pitch font, at the given point size, with `strategy` added to its style strategy.
QFont FixedPitchFont(qreal pointSize, bool bold = false,
                     QFont::StyleStrategy strategy = QFont::PreferDefault);

// The windows are laid out in fixed pixel positions, for the small sans-serif font of the
// clock's original desktop: Arial (or its metric twin Liberation Sans) at 8 points.
QFont ProgramFont();
