#pragma once

#include <QColor>
#include <QWidget>

// A filled shape laid over a picture: the coloured disk marker or the black rectangle that
// hides a part of the clock picture. Paints only the shape, so the picture shows around a
// circle.
class FilledShape : public QWidget {
    Q_OBJECT

public:
    enum class Form { Rectangle, Circle };

    explicit FilledShape(QWidget *parent = nullptr);

    void setForm(Form form);
    Form form() const { return m_form; }
    void setFillColour(const QColor &colour);
    QColor fillColour() const { return m_fill; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Form m_form = Form::Rectangle;
    QColor m_fill = Qt::black;
};
