/*
 * Fills a widget's background with one colour through its palette's Window role.
 */
#include "labelcolour.h"

#include <QPalette>
#include <QWidget>

void SetLabelBackColour(QWidget *widget, const QColor &colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}
