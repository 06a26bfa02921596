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
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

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
    }
    return Qt::black;
}

// A line icon of `motif` into the square `box`.
void DrawMotif(QPainter &p, const char *motif, const QRectF &box, Face face, const QColor &ink)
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
    } else {
        // A motif without a picture of its own: its first letters.
        QFont font;
        font.setPixelSize(qMax(6, int(s / 2.2)));
        font.setBold(true);
        p.setFont(font);
        p.drawText(box, Qt::AlignCenter, QString::fromUtf8(motif).left(3).toUpper());
    }
}

// A button plate (rounded square or disc) with its icon, by face.
void DrawButton(QPainter &p, const Entry &skin, bool round)
{
    const QRectF all(0, 0, skin.width, skin.height);
    p.fillRect(all, kPanel);
    const QRectF plate = all.adjusted(1, 1, -1, -1);
    QColor top(246, 249, 253), bottom(196, 212, 234), rim(110, 140, 180);
    qreal rimWidth = 1;
    if (round) {
        // Connect is green, cancel red: the two answers of the window.
        const bool ok = Is(skin.motif, "enter");
        top = ok ? QColor(110, 200, 120) : QColor(235, 110, 100);
        bottom = ok ? QColor(30, 135, 55) : QColor(175, 35, 35);
        rim = ok ? QColor(20, 90, 40) : QColor(120, 20, 20);
    }
    switch (skin.face) {
    case Face::Normal:
        break;
    case Face::Hover:
        top = top.lighter(112);
        bottom = bottom.lighter(118);
        rim = QColor(255, 190, 40); // a bright rim marks the button under the pointer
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
    }
    QLinearGradient gradient(plate.topLeft(), plate.bottomLeft());
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    p.setBrush(gradient);
    p.setPen(QPen(rim, rimWidth));
    const QRectF rimRect = plate.adjusted(rimWidth / 2, rimWidth / 2, -rimWidth / 2, -rimWidth / 2);
    if (round)
        p.drawEllipse(rimRect);
    else
        p.drawRoundedRect(rimRect, 5, 5);
    // The pressed face shifts its icon by one pixel, as a pushed key does.
    const qreal shift = skin.face == Face::Pressed ? 1 : 0;
    const qreal margin = round ? skin.width * 0.27 : skin.width * 0.2;
    const QRectF box = all.adjusted(margin + shift, margin + shift, -margin + shift, -margin + shift);
    const QColor ink = round ? (skin.face == Face::Disabled ? QColor(150, 150, 150) : QColor(255, 255, 255))
                             : Ink(skin.face);
    DrawMotif(p, skin.motif, box, skin.face, ink);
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
// the unfolded pictures the control panel below the folded height.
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
        // The control panel: a lighter face under a light seam.
        p.fillRect(6, panelTop, w - 12, h - panelTop - 6, kPanel.darker(108));
        p.fillRect(6, panelTop, w - 12, 2, kFrameLight);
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

QImage Render(const Entry &skin)
{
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
        DrawButton(p, skin, false);
        break;
    case Draw::RoundButton:
        DrawButton(p, skin, true);
        break;
    case Draw::Icon: {
        p.fillRect(0, 0, skin.width, skin.height, kPanel);
        const qreal margin = skin.width * 0.12;
        DrawMotif(p, skin.motif, QRectF(margin, margin, skin.width - 2 * margin, skin.height - 2 * margin), skin.face,
                  Ink(skin.face));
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
    // The default alarm sound goes beside the skins.
    if (!WriteAlarmTone(folder.filePath(QStringLiteral("alarm.wav")))) {
        std::fprintf(stderr, "skingen: cannot write alarm.wav\n");
        ++failures;
    }
    return failures == 0 ? 0 : 1;
}
