/*
 * Shortens a path only while painting, so the label's own text stays whole and each repaint fits
 * it afresh to the current width.
 */
#include "screens/PathLabel.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <algorithm>

QString ElidedPath(const QString& path, const QFontMetrics& metrics, int width) {
    if (metrics.horizontalAdvance(path) <= width) {
        return path;
    }
    // Either slash counts; with neither, separator is -1 and the name is the whole path.
    const qsizetype separator =
        std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    const QString name = path.mid(separator + 1);
    const QString tail = path.mid(separator); // the separator and the name
    const int room = width - metrics.horizontalAdvance(tail);
    // With width 100 and a tail of 95, room is 5; if "…" needs 8, the folders are dropped and only
    // the name is fitted.
    if (separator < 0 || room < metrics.horizontalAdvance(QStringLiteral("…"))) {
        return metrics.elidedText(name, Qt::ElideMiddle, width);
    }
    return metrics.elidedText(path.left(separator), Qt::ElideMiddle, room) + tail;
}

void PathLabel::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    const QRect area = contentsRect();
    style()->drawItemText(&painter, area, QStyle::visualAlignment(layoutDirection(), alignment()),
                          palette(), isEnabled(), ElidedPath(text(), fontMetrics(), area.width()),
                          foregroundRole());
}
