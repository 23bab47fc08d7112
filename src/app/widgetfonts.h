#pragma once

#include <QFont>

// "Courier New" where it is installed (or aliased by fontconfig), otherwise the system's
// fixed-pitch font, at the given point size.
QFont FixedPitchFont(qreal pointSize, bool bold = false);
