#pragma once

#include <QColor>

class QWidget;

// Back colours of the status label and the dialogs' colour markers (&HBBGGRR on the
// clock's original platform, plain RGB here).
namespace StatusColour {
inline const QColor Neutral{192, 192, 192};
inline const QColor Ack{0, 255, 0};
inline const QColor Nack{255, 0, 0};
inline const QColor Timeout{255, 255, 0};
} // namespace StatusColour

// Paints the widget's background in the given colour, as a label's back colour does.
void SetLabelBackColour(QWidget *widget, const QColor &colour);
