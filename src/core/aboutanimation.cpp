/*
 * Steps the About box's scrolling notice and picks a random colour for its product label.
 */
#include "aboutanimation.h"

#include <QRandomGenerator>

int NextNoticeLeft(int leftTwips, int stripWidthTwips) {
    if (leftTwips <= NoticeWrapLeftTwips)
        leftTwips = stripWidthTwips;
    return leftTwips - NoticeStepTwips;
}

int LabelColourValue(double r) {
    // r = 0 gives 1, and r just under 1 gives 16777215, so the result never reaches 16777216.
    return static_cast<int>(r * 16777215.0 + 1.0);
}

int RandomLabelColour(QRandomGenerator &generator) {
    return LabelColourValue(generator.generateDouble());
}
