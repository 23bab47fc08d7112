#include "compactmenubarstyle.h"

#include <QApplication>
#include <QStyleFactory>
#include <QStyleOptionMenuItem>

namespace {

// A new style of the kind the application's style draws as; null (the proxy then takes the
// desktop's default, as the application's own proxy does) when the factory has none by its name.
QStyle *ApplicationStyleKind() {
    const QStyle *shown = QApplication::style();
    // A proxy has no name of its own; the style behind it has.
    if (const auto *proxy = qobject_cast<const QProxyStyle *>(shown))
        shown = proxy->baseStyle();
    return QStyleFactory::create(shown->name());
}

} // namespace

CompactMenuBarStyle::CompactMenuBarStyle()
    : DeferredIconStyle(ApplicationStyleKind()) {}

void CompactMenuBarStyle::applyTo(QWidget *menuBar) {
    auto *style = new CompactMenuBarStyle;
    style->setParent(menuBar);
    menuBar->setStyle(style);
}

int CompactMenuBarStyle::pixelMetric(PixelMetric metric, const QStyleOption *option,
                                     const QWidget *widget) const {
    if (metric == PM_MenuBarItemSpacing)
        return 0;
    return DeferredIconStyle::pixelMetric(metric, option, widget);
}

QSize CompactMenuBarStyle::sizeFromContents(ContentsType type, const QStyleOption *option,
                                            const QSize &size, const QWidget *widget) const {
    if (type == CT_MenuBarItem)
        return size + QSize(2 * ItemHPadding, 2 * ItemVPadding);
    return DeferredIconStyle::sizeFromContents(type, option, size, widget);
}

void CompactMenuBarStyle::drawControl(ControlElement element, const QStyleOption *option,
                                      QPainter *painter, const QWidget *widget) const {
    if (element == CE_MenuBarItem) {
        if (const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option)) {
            // The title and its highlight take the item less its padding.
            QStyleOptionMenuItem inner(*item);
            inner.rect =
                item->rect.adjusted(ItemHPadding, ItemVPadding, -ItemHPadding, -ItemVPadding);
            DeferredIconStyle::drawControl(element, &inner, painter, widget);
            return;
        }
    }
    DeferredIconStyle::drawControl(element, option, painter, widget);
}
