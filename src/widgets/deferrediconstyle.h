#pragma once

#include <QProxyStyle>

// The application's style, unchanged but for the icons of the overflow buttons that menu bars
// and tool bars make for items that do not fit: each is read from the style only when it is
// first drawn. Every menu bar makes such a button as it is made, and reading its picture (the
// image reader and its plugins) cost the main window's start-up about a twentieth; this
// window's menus fit, and the button is never shown.
class DeferredIconStyle : public QProxyStyle {
    Q_OBJECT

public:
    using QProxyStyle::QProxyStyle;

    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption *option = nullptr,
                       const QWidget *widget = nullptr) const override;
};
