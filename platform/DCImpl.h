// The Qt side of device contexts and drawing objects. Only the platform layer includes it.
#pragma once

#include "platform/DC.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRegion>

struct FontImpl {
    QFont font;
};

struct BitmapImpl {
    QImage image;
};

struct DCImpl {
    QImage* target = nullptr;
    std::unique_ptr<QPainter> painter;
    bool hasBaseClip = false;
    QRegion baseClip; // a paint DC's area to be painted
    bool hasUserClip = false;
    QRect userClip;
    QRect dirty; // what a window DC has changed
    CFont* font = nullptr;
    CBrush* brush = nullptr;
    CPen* pen = nullptr;
    CBitmap* bitmap = nullptr;
    CPalette* palette = nullptr;
    COLORREF textColor = RGB(0, 0, 0);
    COLORREF bkColor = RGB(255, 255, 255);
    int bkMode = OPAQUE;
    int rop2 = R2_COPYPEN;
    UINT textAlign = 0;
    CPoint position;

    void Begin(QImage* image);
    void End();
    void ApplyClip();
    // Fills with the colour, or inverts when `invert`; marks the area dirty.
    void Fill(const QRect& r, COLORREF color, bool invert = false);
    QFont CurrentFont() const;
};

QFont DefaultGuiFont();
