/*
 * Gives the standard icons of the two tool bar extension buttons as icons that ask the base style
 * for their picture only on first use, and passes every other icon to QProxyStyle unchanged.
 * standardIcon wraps the base style and the pixmap id in a DeferredIconEngine. Each of the
 * engine's calls goes through icon(), which reads the real icon once and then forwards to it.
 */
#include "deferrediconstyle.h"

#include <QIconEngine>
#include <QPainter>
#include <QPointer>

namespace {

// An icon that asks the style for its pictures the first time anything needs them.
class DeferredIconEngine : public QIconEngine {
public:
    DeferredIconEngine(const QStyle *style, QStyle::StandardPixmap which)
        : m_style(style)
        , m_which(which) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode,
               QIcon::State state) override {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override {
        return icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override {
        return icon().pixmap(size, scale, mode, state);
    }
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override {
        return icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return icon().availableSizes(mode, state);
    }
    QString iconName() override { return icon().name(); }
    bool isNull() override { return icon().isNull(); }
    QString key() const override { return QStringLiteral("DeferredIconEngine"); }
    QIconEngine *clone() const override {
        auto *copy = new DeferredIconEngine(m_style, m_which);
        // A copy takes the read state along, so copying an icon already read does not ask the
        // style again.
        copy->m_icon = m_icon;
        copy->m_read = m_read;
        return copy;
    }

private:
    const QIcon &icon() {
        // The style is asked at most once; if it is gone by then, the QPointer is null, the icon
        // stays null and isNull reports true.
        if (!m_read) {
            m_read = true;
            if (m_style)
                m_icon = m_style->standardIcon(m_which);
        }
        return m_icon;
    }

    QPointer<const QStyle> m_style;
    QStyle::StandardPixmap m_which;
    QIcon m_icon;
    bool m_read = false;
};

} // namespace

QIcon DeferredIconStyle::standardIcon(StandardPixmap standardIcon, const QStyleOption *option,
                                      const QWidget *widget) const {
    if (standardIcon != SP_ToolBarHorizontalExtensionButton &&
        standardIcon != SP_ToolBarVerticalExtensionButton)
        return QProxyStyle::standardIcon(standardIcon, option, widget);
    // The base style's icon, as the proxy would give it, read when first needed.
    return QIcon(new DeferredIconEngine(baseStyle(), standardIcon));
}
