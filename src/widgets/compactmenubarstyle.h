#pragma once

#include "deferrediconstyle.h"

// A menu bar's style with tight items: no space between them and 4 pixels beside and 2 above
// and below each title, drawn otherwise as the application's style draws them. Eight menus
// fit the main window's 520 pixels so.
class CompactMenuBarStyle : public DeferredIconStyle {
    Q_OBJECT

public:
    // On a new style of the kind the application's style draws as.
    CompactMenuBarStyle();

    // Gives `menuBar` a style of this kind, owned by the menu bar.
    static void applyTo(QWidget *menuBar);

    static constexpr int ItemHPadding = 4;
    static constexpr int ItemVPadding = 2;

    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
                    const QWidget *widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                           const QWidget *widget) const override;
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;
};
