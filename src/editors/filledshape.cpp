/*
 * Paints one filled shape, a circle or a rectangle filling the widget with no outline; each setter
 * schedules a repaint, and mouse events pass through to the widgets beneath.
 */
#include "filledshape.h"

#include <QPainter>

FilledShape::FilledShape(QWidget *parent)
    : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void FilledShape::setForm(Form form) {
    m_form = form;
    update();
}

void FilledShape::setFillColour(const QColor &colour) {
    m_fill = colour;
    update();
}

void FilledShape::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_fill);
    if (m_form == Form::Circle)
        painter.drawEllipse(rect());
    else
        painter.drawRect(rect());
}
