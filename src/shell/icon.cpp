/*
 * Builds the program icon by painting one picture, laid out on a 64-by-64 grid, into pixmaps of 16
 * to 128 pixels and collecting them in one QIcon, so each size gets its own drawing.
 */
#include "icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace torvane {

QIcon programIcon()
{
    QIcon icon;
    for (const int size : {16, 32, 48, 64, 128}) {
        QPixmap pixmap(size, size);
        // Filled transparent first, since a new pixmap's contents are undefined.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        // Scaling by size/64 keeps every coordinate below on the 64-unit grid; at 16 pixels one
        // unit is a quarter pixel.
        painter.scale(size / 64.0, size / 64.0);
        // A page with a folded corner.
        QPainterPath page;
        page.moveTo(12, 4);
        page.lineTo(40, 4);
        page.lineTo(52, 16);
        page.lineTo(52, 60);
        page.lineTo(12, 60);
        page.closeSubpath();
        painter.setPen(QPen(QColor(40, 60, 110), 2.5));
        painter.setBrush(QColor(250, 250, 245));
        painter.drawPath(page);
        // These two lines draw the fold's crease, meeting at (40,16).
        painter.drawLine(QPointF(40, 4), QPointF(40, 16));
        painter.drawLine(QPointF(40, 16), QPointF(52, 16));
        // Old name struck, arrow, new name.
        painter.setPen(QPen(QColor(150, 150, 150), 4, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(19, 26), QPointF(44, 26));
        painter.setPen(QPen(QColor(200, 60, 40), 4, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(31, 32), QPointF(31, 42));
        painter.drawLine(QPointF(25, 37), QPointF(31, 43));
        painter.drawLine(QPointF(37, 37), QPointF(31, 43));
        painter.setPen(QPen(QColor(30, 110, 200), 4, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(19, 51), QPointF(44, 51));
        // Painting must end before the pixmap is added to the icon.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace torvane
