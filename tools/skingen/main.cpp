// skingen: draws every skin bitmap of the skin table (ui/skin_manifest.h) as a
// 24-bit BMP file under the given folder (the folder of the built client), and
// writes the default alarm sound alarm.wav there.
//
//   skingen <program-folder>
//
// The pictures are our own: flat panels, a dark frame, seven-segment version
// digits and simple line icons, with faces a person can tell apart (normal,
// hover: lighter with a bright rim, pressed: darker and shifted, disabled: grey).
#include "ui/skin_manifest.h"

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using vexlo::skins::Draw;
using vexlo::skins::Face;
using vexlo::skins::Entry;

const QColor kPanel(224, 232, 242);
const QColor kFrameDark(28, 62, 110);
const QColor kFrameMid(52, 98, 160);
const QColor kFrameLight(120, 160, 210);
const QColor kBarLight(157, 216, 244); // the login window's bar fill
const QColor kDigit(236, 244, 255);
// What a button's plate leaves uncovered: the skin loader leaves this colour out.
const QRgb kSkinKey = vexlo::skins::kTransparentKey;

bool Is(const char *a, const char *b)
{
    return std::strcmp(a, b) == 0;
}

// Ink of an icon by face.
QColor Ink(Face face)
{
    switch (face) {
    case Face::Normal:
        return QColor(30, 60, 110);
    case Face::Hover:
        return QColor(0, 95, 210);
    case Face::Pressed:
        return QColor(15, 35, 75);
    case Face::Disabled:
        return QColor(150, 150, 150);
    case Face::Chosen:
    case Face::ChosenHover:
        return QColor(255, 255, 255);
    }
    return Qt::black;
}

// A line icon of `motif` into the square `box`; false when the motif has no
// picture (it is then a label).
bool DrawMotif(QPainter &p, const char *motif, const QRectF &box, Face face, const QColor &ink)
{
    const qreal s = box.width();
    const qreal x = box.left(), y = box.top();
    auto at = [&](qreal fx, qreal fy) { return QPointF(x + fx * s, y + fy * s); };
    QPen pen(ink, qMax<qreal>(1.5, s / 10), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    if (Is(motif, "address")) {
        // An address card: a head, shoulders and text lines.
        p.drawRoundedRect(QRectF(at(0.05, 0.15), at(0.95, 0.85)), s / 12, s / 12);
        p.drawEllipse(QRectF(at(0.15, 0.28), at(0.38, 0.52)));
        p.drawArc(QRectF(at(0.10, 0.55), at(0.43, 0.95)), 20 * 16, 140 * 16);
        p.drawLine(at(0.52, 0.35), at(0.85, 0.35));
        p.drawLine(at(0.52, 0.52), at(0.85, 0.52));
        p.drawLine(at(0.52, 0.69), at(0.75, 0.69));
    } else if (Is(motif, "search")) {
        p.drawEllipse(QRectF(at(0.08, 0.08), at(0.62, 0.62)));
        p.setPen(QPen(ink, s / 6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(at(0.58, 0.58), at(0.90, 0.90));
    } else if (Is(motif, "player")) {
        // A film strip with a play mark.
        p.drawRect(QRectF(at(0.08, 0.15), at(0.92, 0.85)));
        p.setBrush(ink);
        QPolygonF play{at(0.38, 0.32), at(0.38, 0.68), at(0.68, 0.50)};
        p.drawPolygon(play);
        p.setPen(Qt::NoPen);
        for (int i = 0; i < 4; ++i) {
            p.drawRect(QRectF(at(0.13 + i * 0.2, 0.19), QSizeF(s * 0.08, s * 0.07)));
            p.drawRect(QRectF(at(0.13 + i * 0.2, 0.74), QSizeF(s * 0.08, s * 0.07)));
        }
    } else if (Is(motif, "download")) {
        // An arrow down onto a chip: firmware into the device.
        p.drawLine(at(0.5, 0.05), at(0.5, 0.55));
        p.drawLine(at(0.3, 0.37), at(0.5, 0.57));
        p.drawLine(at(0.7, 0.37), at(0.5, 0.57));
        p.drawRect(QRectF(at(0.15, 0.68), at(0.85, 0.92)));
        for (int i = 0; i < 4; ++i)
            p.drawLine(at(0.25 + i * 0.17, 0.92), at(0.25 + i * 0.17, 0.99));
    } else if (Is(motif, "copy")) {
        // Two sheets.
        p.setBrush(face == Face::Disabled ? QColor(235, 235, 235) : QColor(255, 255, 255));
        p.drawRect(QRectF(at(0.08, 0.08), at(0.62, 0.72)));
        p.drawRect(QRectF(at(0.38, 0.28), at(0.92, 0.92)));
        p.drawLine(at(0.48, 0.45), at(0.82, 0.45));
        p.drawLine(at(0.48, 0.60), at(0.82, 0.60));
        p.drawLine(at(0.48, 0.75), at(0.72, 0.75));
    } else if (Is(motif, "enter")) {
        // A tick.
        p.setPen(QPen(ink, s / 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF{at(0.15, 0.52), at(0.40, 0.78), at(0.85, 0.22)});
    } else if (Is(motif, "cancel")) {
        p.setPen(QPen(ink, s / 7, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(at(0.2, 0.2), at(0.8, 0.8));
        p.drawLine(at(0.8, 0.2), at(0.2, 0.8));
    } else if (Is(motif, "user")) {
        p.setBrush(ink);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRectF(at(0.30, 0.05), at(0.70, 0.45)));
        QPainterPath body;
        body.moveTo(at(0.08, 0.98));
        body.cubicTo(at(0.08, 0.50), at(0.92, 0.50), at(0.92, 0.98));
        body.closeSubpath();
        p.drawPath(body);
    } else if (Is(motif, "password")) {
        // A key.
        p.drawEllipse(QRectF(at(0.05, 0.30), at(0.42, 0.67)));
        p.drawLine(at(0.42, 0.48), at(0.95, 0.48));
        p.drawLine(at(0.78, 0.48), at(0.78, 0.68));
        p.drawLine(at(0.92, 0.48), at(0.92, 0.64));
    } else if (Is(motif, "ip")) {
        // A globe.
        p.drawEllipse(QRectF(at(0.06, 0.06), at(0.94, 0.94)));
        p.drawEllipse(QRectF(at(0.30, 0.06), at(0.70, 0.94)));
        p.drawLine(at(0.06, 0.5), at(0.94, 0.5));
        p.drawLine(at(0.5, 0.06), at(0.5, 0.94));
    } else if (Is(motif, "port")) {
        // A network socket.
        QPainterPath socket;
        socket.moveTo(at(0.08, 0.25));
        socket.lineTo(at(0.92, 0.25));
        socket.lineTo(at(0.92, 0.80));
        socket.lineTo(at(0.68, 0.80));
        socket.lineTo(at(0.68, 0.92));
        socket.lineTo(at(0.32, 0.92));
        socket.lineTo(at(0.32, 0.80));
        socket.lineTo(at(0.08, 0.80));
        socket.closeSubpath();
        p.drawPath(socket);
        for (int i = 0; i < 4; ++i)
            p.drawLine(at(0.26 + i * 0.16, 0.36), at(0.26 + i * 0.16, 0.52));
    } else if (Is(motif, "minimize")) {
        p.setPen(QPen(ink, qMax<qreal>(1.5, s / 6), Qt::SolidLine, Qt::FlatCap));
        p.drawLine(at(0.15, 0.8), at(0.85, 0.8));
    } else if (Is(motif, "fullscreen")) {
        p.drawRect(QRectF(at(0.12, 0.12), at(0.88, 0.88)));
    } else if (Is(motif, "close")) {
        p.drawLine(at(0.15, 0.15), at(0.85, 0.85));
        p.drawLine(at(0.85, 0.15), at(0.15, 0.85));
    } else if (Is(motif, "power")) {
        p.drawArc(QRectF(at(0.12, 0.18), at(0.88, 0.94)), 120 * 16, -240 * 16);
        p.drawLine(at(0.5, 0.04), at(0.5, 0.5));
    } else if (Is(motif, "panel-up") || Is(motif, "panel-down")) {
        const bool up = Is(motif, "panel-up");
        p.setPen(QPen(ink, s / 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        for (qreal dy : {0.0, 0.28}) {
            const qreal y0 = (up ? 0.42 : 0.3) + dy, y1 = (up ? 0.2 : 0.52) + dy;
            p.drawPolyline(QPolygonF{at(0.2, y0), at(0.5, y1), at(0.8, y0)});
        }
    } else if (Is(motif, "page-left") || Is(motif, "page-right")) {
        // A chevron: the strip's next or previous page.
        const bool left = Is(motif, "page-left");
        p.setPen(QPen(ink, qMax<qreal>(1.5, s / 5), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(left ? QPolygonF{at(0.75, 0.05), at(0.25, 0.5), at(0.75, 0.95)}
                            : QPolygonF{at(0.25, 0.05), at(0.75, 0.5), at(0.25, 0.95)});
    } else if (std::strncmp(motif, "left", 4) == 0 || std::strncmp(motif, "up", 2) == 0 ||
               std::strncmp(motif, "down", 4) == 0 || std::strncmp(motif, "right", 5) == 0) {
        // A direction key: one arrow head, two for the turbo faces.
        const bool turbo = std::strstr(motif, "turbo") != nullptr;
        const int angle = motif[0] == 'l' ? 180 : motif[0] == 'u' ? 90 : motif[0] == 'd' ? 270 : 0;
        p.save();
        p.translate(box.center());
        p.rotate(-angle);
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        const qreal h = s / 2;
        const int heads = turbo ? 2 : 1;
        for (int i = 0; i < heads; ++i) {
            const qreal x = turbo ? (i == 0 ? -h * 0.55 : h * 0.25) : -h * 0.3;
            p.drawPolygon(QPolygonF{QPointF(x, -h * 0.7), QPointF(x, h * 0.7), QPointF(x + h * 0.75, 0)});
        }
        p.restore();
    } else if (Is(motif, "bell")) {
        p.setBrush(ink);
        p.setPen(Qt::NoPen);
        QPainterPath bell;
        bell.moveTo(at(0.1, 0.78));
        bell.cubicTo(at(0.25, 0.7), at(0.2, 0.1), at(0.5, 0.1));
        bell.cubicTo(at(0.8, 0.1), at(0.75, 0.7), at(0.9, 0.78));
        bell.closeSubpath();
        p.drawPath(bell);
        p.drawEllipse(QRectF(at(0.4, 0.8), at(0.6, 0.98)));
    } else if (std::strncmp(motif, "grid", 4) == 0) {
        // The split screens: 4, 9 and 16 equal panes; 8 is one large pane and seven small ones.
        const int cells = std::atoi(motif + 4);
        p.drawRect(QRectF(at(0.05, 0.05), at(0.95, 0.95)));
        const int n = cells == 4 ? 2 : cells == 9 ? 3 : 4;
        for (int i = 1; i < n; ++i) {
            const qreal f = 0.05 + 0.9 * i / n;
            if (cells == 8 && f < 0.75) {
                p.drawLine(at(f, 0.05 + (f < 0.5 ? 0.675 : 0.0)), at(f, 0.95));
                p.drawLine(at(0.05 + (f < 0.5 ? 0.675 : 0.0), f), at(0.95, f));
            } else {
                p.drawLine(at(f, 0.05), at(f, 0.95));
                p.drawLine(at(0.05, f), at(0.95, f));
            }
        }
    } else if (Is(motif, "pip") || Is(motif, "pop")) {
        // A picture with a small one inside it (in) or beside it (out).
        const bool in = Is(motif, "pip");
        p.drawRect(in ? QRectF(at(0.05, 0.1), at(0.95, 0.9)) : QRectF(at(0.05, 0.1), at(0.6, 0.65)));
        p.setBrush(ink);
        p.drawRect(in ? QRectF(at(0.5, 0.5), at(0.85, 0.8)) : QRectF(at(0.6, 0.55), at(0.95, 0.9)));
    } else if (Is(motif, "multi")) {
        p.drawRect(QRectF(at(0.05, 0.05), at(0.95, 0.95)));
        p.drawLine(at(0.5, 0.05), at(0.5, 0.95));
        p.drawLine(at(0.5, 0.35), at(0.95, 0.35));
        p.drawLine(at(0.5, 0.65), at(0.95, 0.65));
    } else if (Is(motif, "back")) {
        // A turning arrow: back out of a menu.
        p.drawArc(QRectF(at(0.25, 0.15), at(0.95, 0.85)), 90 * 16, -200 * 16);
        p.setBrush(ink);
        p.setPen(Qt::NoPen);
        p.drawPolygon(QPolygonF{at(0.05, 0.15), at(0.6, -0.05), at(0.6, 0.4)});
    } else if (Is(motif, "reboot")) {
        // A circle that starts over.
        p.drawArc(QRectF(at(0.1, 0.1), at(0.9, 0.9)), 70 * 16, 290 * 16);
        p.setBrush(ink);
        p.setPen(Qt::NoPen);
        p.drawPolygon(QPolygonF{at(0.45, -0.02), at(0.75, 0.12), at(0.45, 0.3)});
    } else if (Is(motif, "play") || Is(motif, "slow")) {
        p.setBrush(ink);
        p.setPen(Qt::NoPen);
        const qreal right = Is(motif, "slow") ? 0.7 : 0.9;
        p.drawPolygon(QPolygonF{at(0.15, 0.08), at(0.15, 0.92), at(right, 0.5)});
        if (Is(motif, "slow"))
            p.drawRect(QRectF(at(0.76, 0.12), at(0.92, 0.88)));
    } else if (Is(motif, "rew") || Is(motif, "fast")) {
        p.setBrush(ink);
        p.setPen(Qt::NoPen);
        const bool back = Is(motif, "rew");
        for (qreal x0 : {0.02, 0.48}) {
            const qreal tip = back ? x0 : x0 + 0.5, base = back ? x0 + 0.5 : x0;
            p.drawPolygon(QPolygonF{at(base, 0.15), at(base, 0.85), at(tip, 0.5)});
        }
    } else if (Is(motif, "pause")) {
        p.setBrush(ink);
        p.setPen(Qt::NoPen);
        p.drawRect(QRectF(at(0.18, 0.1), at(0.42, 0.9)));
        p.drawRect(QRectF(at(0.58, 0.1), at(0.82, 0.9)));
    } else if (Is(motif, "stop")) {
        p.setBrush(ink);
        p.setPen(Qt::NoPen);
        p.drawRect(QRectF(at(0.12, 0.12), at(0.88, 0.88)));
    } else if (Is(motif, "record") || Is(motif, "recording")) {
        // A red dot; recording: the dot in a ring.
        p.setPen(Qt::NoPen);
        p.setBrush(face == Face::Disabled ? ink : QColor(215, 30, 30));
        const bool ring = Is(motif, "recording");
        p.drawEllipse(ring ? QRectF(at(0.25, 0.25), at(0.75, 0.75)) : QRectF(at(0.1, 0.1), at(0.9, 0.9)));
        if (ring) {
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(face == Face::Disabled ? ink : QColor(215, 30, 30), qMax<qreal>(1.5, s / 10)));
            p.drawEllipse(QRectF(at(0.04, 0.04), at(0.96, 0.96)));
        }
    } else if (Is(motif, "lock")) {
        p.drawArc(QRectF(at(0.25, 0.05), at(0.75, 0.65)), 0, 180 * 16);
        p.setBrush(ink);
        p.drawRect(QRectF(at(0.15, 0.4), at(0.85, 0.95)));
    } else if (Is(motif, "zoom")) {
        p.drawEllipse(QRectF(at(0.05, 0.05), at(0.65, 0.65)));
        p.drawLine(at(0.2, 0.35), at(0.5, 0.35));
        p.drawLine(at(0.35, 0.2), at(0.35, 0.5));
        p.setPen(QPen(ink, s / 6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(at(0.6, 0.6), at(0.92, 0.92));
    } else if (Is(motif, "select")) {
        // A pointer.
        p.setBrush(ink);
        p.drawPolygon(QPolygonF{at(0.2, 0.05), at(0.2, 0.85), at(0.42, 0.65), at(0.6, 0.95), at(0.72, 0.88),
                                at(0.55, 0.6), at(0.82, 0.6)});
    } else if (Is(motif, "link") || Is(motif, "unlink")) {
        // Two chain links, joined (connected) or apart (not connected).
        const qreal gap = Is(motif, "unlink") ? 0.12 : 0.0;
        p.save();
        p.translate(box.center());
        p.rotate(-45);
        p.translate(-box.center());
        p.drawRoundedRect(QRectF(at(0.02 - gap, 0.32), at(0.58 - gap, 0.68)), s * 0.16, s * 0.16);
        p.drawRoundedRect(QRectF(at(0.42 + gap, 0.32), at(0.98 + gap, 0.68)), s * 0.16, s * 0.16);
        p.restore();
    } else if (Is(motif, "snapshot")) {
        // A camera.
        p.drawRoundedRect(QRectF(at(0.05, 0.28), at(0.95, 0.88)), s / 12, s / 12);
        p.drawEllipse(QRectF(at(0.32, 0.38), at(0.68, 0.74)));
        p.drawRect(QRectF(at(0.3, 0.14), at(0.55, 0.28)));
    } else if (Is(motif, "gear")) {
        p.save();
        p.translate(box.center());
        p.setBrush(ink);
        p.setPen(Qt::NoPen);
        for (int i = 0; i < 8; ++i) {
            p.drawRect(QRectF(-s * 0.08, -s * 0.48, s * 0.16, s * 0.2));
            p.rotate(45);
        }
        p.drawEllipse(QPointF(0, 0), s * 0.34, s * 0.34);
        p.setBrush(face == Face::Disabled ? QColor(215, 215, 215) : QColor(235, 240, 248));
        p.drawEllipse(QPointF(0, 0), s * 0.14, s * 0.14);
        p.restore();
    } else if (Is(motif, "sun")) {
        p.drawEllipse(QRectF(at(0.3, 0.3), at(0.7, 0.7)));
        for (int i = 0; i < 8; ++i) {
            p.save();
            p.translate(box.center());
            p.rotate(45 * i);
            p.drawLine(QPointF(0, -s * 0.3), QPointF(0, -s * 0.47));
            p.restore();
        }
    } else if (Is(motif, "contrast")) {
        p.drawEllipse(QRectF(at(0.08, 0.08), at(0.92, 0.92)));
        p.setBrush(ink);
        p.drawPie(QRectF(at(0.08, 0.08), at(0.92, 0.92)), 90 * 16, 180 * 16);
    } else if (Is(motif, "hue")) {
        p.setPen(Qt::NoPen);
        const QColor parts[3] = {QColor(220, 40, 40), QColor(40, 170, 60), QColor(40, 90, 220)};
        for (int i = 0; i < 3; ++i) {
            p.setBrush(face == Face::Disabled ? ink : parts[i]);
            p.drawPie(QRectF(at(0.05, 0.05), at(0.95, 0.95)), (90 + 120 * i) * 16, 120 * 16);
        }
    } else {
        return false;
    }
    return true;
}

// The smallest letters a label may have: smaller ones cannot be read.
constexpr int kMinLabelPixels = 9;
// Labels that do not fit their button at the smallest size; skingen fails then.
QStringList g_unfitLabels;

// `text` as large as fits `room` (bold, up to 15 pixels, at least kMinLabelPixels).
void DrawLabel(QPainter &p, const QString &text, const QRectF &room, const QColor &ink, const char *name)
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setBold(true);
    for (int pixels = std::min(15, int(room.height())); pixels >= kMinLabelPixels; --pixels) {
        font.setPixelSize(pixels);
        const QFontMetricsF metrics(font);
        const QRectF ink_ = metrics.tightBoundingRect(text);
        if (metrics.horizontalAdvance(text) <= room.width() && ink_.height() <= room.height()) {
            p.setFont(font);
            p.setPen(ink);
            // Centred on the letters' own ink, not on the line box.
            const QPointF origin(room.center().x() - metrics.horizontalAdvance(text) / 2,
                                 room.center().y() - ink_.center().y());
            p.drawText(origin, text);
            return;
        }
    }
    g_unfitLabels << QStringLiteral("%1 (\"%2\" in %3 x %4)")
                         .arg(QString::fromUtf8(name), text)
                         .arg(room.width())
                         .arg(room.height());
}

// A button plate (rounded square or disc) with its icon or label, by face, on
// a transparent ground (Render marks that ground with the key colour).
void DrawButton(QPainter &p, const Entry &skin, bool round)
{
    const QRectF all(0, 0, skin.width, skin.height);
    QColor top(246, 249, 253), bottom(196, 212, 234), rim(110, 140, 180);
    QColor ink = Ink(skin.face);
    qreal rimWidth = 1;
    if (round) {
        // Connect is green, cancel red: the two answers of the window.
        const bool ok = Is(skin.motif, "enter");
        top = ok ? QColor(110, 200, 120) : QColor(235, 110, 100);
        bottom = ok ? QColor(30, 135, 55) : QColor(175, 35, 35);
        rim = ok ? QColor(20, 90, 40) : QColor(120, 20, 20);
        ink = skin.face == Face::Disabled ? QColor(150, 150, 150) : QColor(255, 255, 255);
    }
    switch (skin.face) {
    case Face::Normal:
        break;
    case Face::Hover:
        top = top.lighter(112);
        bottom = bottom.lighter(118);
        rim = QColor(255, 170, 0); // a bright rim marks the button under the pointer
        rimWidth = 2;
        break;
    case Face::Pressed:
        std::swap(top, bottom);
        top = top.darker(115);
        bottom = bottom.darker(105);
        rim = rim.darker(130);
        rimWidth = 2;
        break;
    case Face::Disabled:
        top = QColor(228, 228, 228);
        bottom = QColor(200, 200, 200);
        rim = QColor(160, 160, 160);
        break;
    case Face::Chosen:
    case Face::ChosenHover:
        // The chosen one of a group: a deep blue plate with white letters.
        top = QColor(70, 140, 225);
        bottom = QColor(20, 70, 160);
        rim = QColor(10, 40, 100);
        if (skin.face == Face::ChosenHover) {
            top = top.lighter(115);
            bottom = bottom.lighter(120);
            rim = QColor(255, 170, 0);
            rimWidth = 2;
        }
        break;
    }
    QLinearGradient gradient(all.topLeft(), all.bottomLeft());
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    p.setBrush(gradient);
    p.setPen(QPen(rim, rimWidth));
    const QRectF rimRect = all.adjusted(rimWidth / 2, rimWidth / 2, -rimWidth / 2, -rimWidth / 2);
    const qreal radius = std::min<qreal>(5, std::min(skin.width, skin.height) / 4.0);
    if (round)
        p.drawEllipse(rimRect);
    else
        p.drawRoundedRect(rimRect, radius, radius);
    // The pressed face shifts its icon by one pixel, as a pushed key does.
    const qreal shift = skin.face == Face::Pressed ? 1 : 0;
    // Icons take a square in the middle of the plate.
    const qreal side0 = std::min(skin.width, skin.height);
    const qreal side = side0 - 2 * std::max<qreal>(2, side0 * (round ? 0.27 : 0.2));
    const QRectF box(all.center().x() - side / 2 + shift, all.center().y() - side / 2 + shift, side, side);
    if (!DrawMotif(p, skin.motif, box, skin.face, ink))
        DrawLabel(p, QString::fromUtf8(skin.motif), all.adjusted(2 + shift, 1 + shift, -2 + shift, -1 + shift), ink,
                  skin.name);
}

// Seven-segment digits: deterministic and readable at 10 x 20 without a font.
void DrawGlyph(QPainter &p, const Entry &skin)
{
    const QRectF all(0, 0, skin.width, skin.height);
    p.fillRect(all, kFrameDark);
    p.setPen(Qt::NoPen);
    p.setBrush(kDigit);
    const char c = skin.motif[0];
    if (c < '0' || c > '9') {
        p.drawRect(QRectF(skin.width / 2.0 - 1.5, skin.height - 5, 3, 3));
        return;
    }
    //   a
    //  f b
    //   g
    //  e c
    //   d
    static const char *const kSegments[10] = {"abcdef", "bc", "abdeg", "abcdg", "bcfg",
                                             "acdfg", "acdefg", "abc", "abcdefg", "abcdfg"};
    const qreal l = 1.5, r = skin.width - 1.5, t = 2, m = skin.height / 2.0, b = skin.height - 2, w = 1.6;
    for (const char *seg = kSegments[c - '0']; *seg; ++seg) {
        switch (*seg) {
        case 'a': p.drawRect(QRectF(l, t, r - l, w)); break;
        case 'b': p.drawRect(QRectF(r - w, t, w, m - t)); break;
        case 'c': p.drawRect(QRectF(r - w, m, w, b - m)); break;
        case 'd': p.drawRect(QRectF(l, b - w, r - l, w)); break;
        case 'e': p.drawRect(QRectF(l, m, w, b - m)); break;
        case 'f': p.drawRect(QRectF(l, t, w, m - t)); break;
        case 'g': p.drawRect(QRectF(l, m - w / 2, r - l, w)); break;
        }
    }
}

// Pieces of the dark frame. The title band is flat where the version digits stand.
void DrawFrameBand(QPainter &p, const Entry &skin)
{
    const int w = skin.width, h = skin.height;
    p.fillRect(0, 0, w, h, kFrameDark);
    const char *m = skin.motif;
    if (Is(m, "left") || Is(m, "right")) {
        // The edge darkens outwards and ends with a light line towards the panel.
        QLinearGradient g(0, 0, w, 0);
        g.setColorAt(Is(m, "left") ? 0 : 1, kFrameDark);
        g.setColorAt(Is(m, "left") ? 1 : 0, kFrameMid);
        p.fillRect(0, 0, w, h, g);
        p.fillRect(Is(m, "left") ? w - 2 : 0, 0, 2, h, kFrameLight);
        return;
    }
    if (Is(m, "top") || Is(m, "top-left") || Is(m, "top-right"))
        p.fillRect(0, 1, w, 1, kFrameLight); // a highlight along the top
    if (Is(m, "top-left") || Is(m, "top-right") || Is(m, "title")) {
        // The title band ends with a light line above the panel.
        p.fillRect(0, h - 2, w, 2, kFrameLight);
    }
    if (Is(m, "top-left") || Is(m, "top-right")) {
        p.fillRect(Is(m, "top-left") ? w - 2 : 0, h - 2, 2, 2, kFrameLight);
    }
    if (Is(m, "bottom") || Is(m, "bottom-left") || Is(m, "bottom-right")) {
        QLinearGradient g(0, 0, 0, h);
        g.setColorAt(0, kFrameMid);
        g.setColorAt(1, kFrameDark);
        p.fillRect(0, 0, w, h, g);
        p.fillRect(0, 0, w, 2, kFrameLight);
    }
    if (Is(m, "title")) {
        QFont font;
        font.setPixelSize(13);
        font.setBold(true);
        p.setFont(font);
        p.setPen(kDigit);
        p.drawText(QRectF(4, 0, 140, h - 2), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Vexlo Login"));
    }
}

void DrawBackground(QPainter &p, const Entry &skin)
{
    p.fillRect(0, 0, skin.width, skin.height, kPanel);
    // A faint diagonal texture, so a stretched background is visibly the skin.
    p.setPen(QPen(kPanel.darker(104), 1));
    for (int d = -skin.height; d < skin.width; d += 6)
        p.drawLine(d, skin.height, d + skin.height, 0);
}

void DrawPicture(QPainter &p, const Entry &skin)
{
    DrawBackground(p, skin);
    p.setPen(QPen(kFrameDark, 21));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(10, 10, skin.width - 20, skin.height - 20), 6, 6);
    p.fillRect(0, 0, skin.width, 34, kFrameDark);
}

void DrawRadio(QPainter &p, const Entry &skin)
{
    p.fillRect(0, 0, skin.width, skin.height, kPanel);
    p.setPen(QPen(kFrameDark, 1));
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(1, 1, skin.width - 2, skin.height - 2));
    if (Is(skin.motif, "on")) {
        p.setPen(Qt::NoPen);
        p.setBrush(kFrameMid);
        p.drawEllipse(QRectF(skin.width / 2.0 - 2.5, skin.height / 2.0 - 2.5, 5, 5));
    }
}

// The main window: the dark frame with its title band, the panel face, and for
// the unfolded pictures the face carried on below the folded height.
void DrawWindow(QPainter &p, const Entry &skin)
{
    const int w = skin.width, h = skin.height;
    const int panelTop = skin.motif[0] ? std::atoi(skin.motif) : h;
    p.fillRect(0, 0, w, h, kFrameDark);
    p.fillRect(6, 34, w - 12, panelTop - 40, kPanel);
    QLinearGradient band(0, 0, 0, 34);
    band.setColorAt(0, kFrameMid);
    band.setColorAt(1, kFrameDark);
    p.fillRect(0, 0, w, 34, band);
    p.fillRect(0, 1, w, 1, kFrameLight);
    p.fillRect(6, 32, w - 12, 2, kFrameLight);
    QFont font;
    font.setPixelSize(14);
    font.setBold(true);
    p.setFont(font);
    p.setPen(kDigit);
    p.drawText(QRectF(14, 0, 200, 32), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Vexlo"));
    if (panelTop < h) {
        // The control panel continues the face without a band: its keys sit on
        // both sides of the folded height.
        p.fillRect(6, panelTop - 6, w - 12, h - panelTop, kPanel);
    }
}

// The status bar: a light inset field for black text.
void DrawStatusField(QPainter &p, const Entry &skin)
{
    const int w = skin.width, h = skin.height;
    p.fillRect(0, 0, w, h, QColor(236, 240, 246));
    p.fillRect(0, 0, w, 1, kFrameDark);
    p.fillRect(0, 0, 1, h, kFrameDark);
    p.fillRect(0, h - 1, w, 1, Qt::white);
    p.fillRect(w - 1, 0, 1, h, Qt::white);
}

void DrawBar(QPainter &p, const Entry &skin)
{
    p.fillRect(0, 0, skin.width, skin.height, kBarLight);
    QLinearGradient g(0, 0, 0, skin.height);
    g.setColorAt(0, QColor(70, 150, 230));
    g.setColorAt(1, QColor(20, 80, 160));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(QRectF(1, 1, skin.width - 2, skin.height - 2), 3, 3);
}

// The window icon: a camera's lens on the frame's blue, with the light of a
// picture in it.
void DrawAppIcon(QPainter &p, const Entry &skin)
{
    const qreal s = skin.width;
    QLinearGradient band(0, 0, 0, s);
    band.setColorAt(0, kFrameLight);
    band.setColorAt(1, kFrameDark);
    p.fillRect(QRectF(0, 0, s, skin.height), band);
    p.setPen(QPen(kDigit, s / 14));
    p.setBrush(kFrameDark);
    p.drawEllipse(QRectF(s * 0.14, s * 0.14, s * 0.72, s * 0.72));
    QRadialGradient lens(QPointF(s * 0.42, s * 0.42), s * 0.3);
    lens.setColorAt(0, QColor(150, 220, 255));
    lens.setColorAt(1, QColor(20, 80, 170));
    p.setPen(Qt::NoPen);
    p.setBrush(lens);
    p.drawEllipse(QRectF(s * 0.28, s * 0.28, s * 0.44, s * 0.44));
    p.setBrush(QColor(255, 255, 255, 220));
    p.drawEllipse(QRectF(s * 0.36, s * 0.34, s * 0.1, s * 0.1));
}

// A button drawn on a transparent ground, flattened to 24 bits: what its plate
// leaves uncovered takes the key colour (the windows leave it out, so the
// window under the button shows there); the plate's soft edge is laid on the
// panel colour.
QImage RenderButton(const Entry &skin, bool round)
{
    QImage art(skin.width, skin.height, QImage::Format_ARGB32);
    art.fill(Qt::transparent);
    QPainter p(&art);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    DrawButton(p, skin, round);
    p.end();
    QImage flat(skin.width, skin.height, QImage::Format_RGB32);
    for (int y = 0; y < skin.height; ++y)
        for (int x = 0; x < skin.width; ++x) {
            const QRgb c = art.pixel(x, y);
            const int a = qAlpha(c);
            if (a < 96) {
                flat.setPixel(x, y, kSkinKey);
                continue;
            }
            auto mix = [a](int over, int under) { return (over * a + under * (255 - a)) / 255; };
            flat.setPixel(x, y, qRgb(mix(qRed(c), kPanel.red()), mix(qGreen(c), kPanel.green()),
                                     mix(qBlue(c), kPanel.blue())));
        }
    return flat.convertToFormat(QImage::Format_RGB888);
}

QImage Render(const Entry &skin)
{
    if (skin.draw == Draw::Button || skin.draw == Draw::RoundButton)
        return RenderButton(skin, skin.draw == Draw::RoundButton);
    QImage image(skin.width, skin.height, QImage::Format_RGB32);
    image.fill(kPanel);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    switch (skin.draw) {
    case Draw::Background:
        DrawBackground(p, skin);
        break;
    case Draw::FrameBand:
        DrawFrameBand(p, skin);
        break;
    case Draw::Bar:
        DrawBar(p, skin);
        break;
    case Draw::Glyph:
        p.setRenderHint(QPainter::Antialiasing, false);
        DrawGlyph(p, skin);
        break;
    case Draw::Button:
    case Draw::RoundButton:
        break; // RenderButton
    case Draw::Icon: {
        p.fillRect(0, 0, skin.width, skin.height, kPanel);
        const qreal side = std::min(skin.width, skin.height) * 0.84;
        const QRectF box(skin.width / 2.0 - side / 2, skin.height / 2.0 - side / 2, side, side);
        if (!DrawMotif(p, skin.motif, box, skin.face, Ink(skin.face)))
            DrawLabel(p, QString::fromUtf8(skin.motif), QRectF(0, 0, skin.width, skin.height), Ink(skin.face),
                      skin.name);
        break;
    }
    case Draw::Picture:
        DrawPicture(p, skin);
        break;
    case Draw::Radio:
        DrawRadio(p, skin);
        break;
    case Draw::Window:
        p.setRenderHint(QPainter::Antialiasing, false);
        DrawWindow(p, skin);
        break;
    case Draw::StatusField:
        p.setRenderHint(QPainter::Antialiasing, false);
        DrawStatusField(p, skin);
        break;
    case Draw::AppIcon:
        DrawAppIcon(p, skin);
        break;
    }
    p.end();
    // 24 bits per pixel, as the skins are stored.
    return image.convertToFormat(QImage::Format_RGB888);
}

} // namespace

// alarm_tone.cpp
bool WriteAlarmTone(const QString &path);

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: skingen <program-folder>\n");
        return 2;
    }
    // Drawing text needs the GUI layer, never a screen.
    if (!std::getenv("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    int failures = 0;
    for (const Entry &skin : vexlo::skins::kSkinTable) {
        const QString path = folder.filePath(QString::fromUtf8(skin.name));
        QDir().mkpath(QFileInfo(path).path());
        if (!Render(skin).save(path, "BMP")) {
            std::fprintf(stderr, "skingen: cannot write %s\n", qPrintable(path));
            ++failures;
        }
    }
    if (!g_unfitLabels.isEmpty()) {
        for (const QString &label : g_unfitLabels)
            std::fprintf(stderr, "skingen: label smaller than %d pixels: %s\n", kMinLabelPixels, qPrintable(label));
        ++failures;
    }
    // The default alarm sound goes beside the skins.
    if (!WriteAlarmTone(folder.filePath(QStringLiteral("alarm.wav")))) {
        std::fprintf(stderr, "skingen: cannot write alarm.wav\n");
        ++failures;
    }
    return failures == 0 ? 0 : 1;
}
