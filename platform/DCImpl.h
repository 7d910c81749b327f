// The Qt side of device contexts and drawing objects. Only the platform layer includes it.
#pragma once

#include "platform/DC.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRegion>
#include <memory>
#include <vector>

struct FontImpl {
    QFont font;
};

struct BitmapImpl {
    BitmapImpl() = default;
    BitmapImpl(const BitmapImpl&) = delete;
    BitmapImpl& operator=(const BitmapImpl&) = delete;
    ~BitmapImpl(); // ends the DCs it is selected into
    QImage image;
    std::vector<DCImpl*> openDCs; // the DCs drawing into `image` now
};

struct WndImpl;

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
    WndImpl* window = nullptr; // the window of a paint or window DC, null once it is gone
    std::vector<DCImpl*>* surfaceDCs = nullptr; // the open-DC list of the surface drawn into

    // Starts drawing into `image`; `dcs` is the image owner's list of open DCs, which lets the
    // owner end this DC before the image goes away.
    void Begin(QImage* image, std::vector<DCImpl*>* dcs = nullptr);
    void End();
    void ApplyClip();
    // Fills with the colour, or inverts when `invert`; marks the area dirty.
    void Fill(const QRect& r, COLORREF color, bool invert = false);
    QFont CurrentFont() const;
};

QFont DefaultGuiFont();
// Ends every DC of a surface's list (the surface is going away or replacing its image).
void EndDCs(std::vector<DCImpl*>& dcs);
