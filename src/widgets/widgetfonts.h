#pragma once

#include <QFont>

// "Courier New" where it is installed (or aliased by fontconfig), otherwise the system's
// fixed-pitch font, at the given point size.
QFont FixedPitchFont(qreal pointSize, bool bold = false);

// The windows are laid out in fixed pixel positions, for the small sans-serif font of the
// clock's original desktop: Arial (or its metric twin Liberation Sans) at 8 points.
QFont ProgramFont();
