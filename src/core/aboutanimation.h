#pragma once

class QRandomGenerator;

// The About box's animation, counted in twips (15 twips are one pixel at 96 dpi) as the box
// was laid out.
inline constexpr int NoticeStepTwips = 100;
// Once the scrolling notice's left edge has reached this point it is out of sight and
// re-enters from the right of its strip.
inline constexpr int NoticeWrapLeftTwips = -8000;

// One step of the scrolling notice: at or past the wrap point it first jumps to the strip's
// right edge (its current width), then every step moves it one step to the left.
int NextNoticeLeft(int leftTwips, int stripWidthTwips);

// The product label's colour as &HBBGGRR for a random r with 0 <= r < 1: the integer part of
// r * 16777215 + 1, so any colour from 1 to 16777215 (white) and never 0 (black).
int LabelColourValue(double r);
// The same for a fresh value of the generator.
int RandomLabelColour(QRandomGenerator &generator);
