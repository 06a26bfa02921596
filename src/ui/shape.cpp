/*
 * Turns a rounded rectangle into a QRegion that can be used as a widget mask.
 */
#include "ui/shape.h"

#include <QPainterPath>
#include <QPolygon>

namespace vexlo {

QRegion RoundRectRegion(const QRect &rect, int ellipseWidth, int ellipseHeight)
{
    QPainterPath path;
    // addRoundedRect takes corner radii, not ellipse sizes, so each size is halved: a 10 x 6
    // ellipse gives radii 5 and 3.
    path.addRoundedRect(QRectF(rect), ellipseWidth / 2.0, ellipseHeight / 2.0);
    return QRegion(path.toFillPolygon().toPolygon());
}

} // namespace vexlo
