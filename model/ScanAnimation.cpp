#include "model/ScanAnimation.h"

#include "platform/DC.h"

#include <iterator>

namespace {
// The greys the pictures are drawn in, and the desktop colours they stand for.
struct GreyMapping {
    COLORREF grey;
    int sysColor;
    COLORREF placeholder; // a colour the pictures never use, so no mapping feeds the next
};
constexpr GreyMapping kGreys[] = {
    {RGB(128, 128, 128), COLOR_BTNSHADOW, RGB(1, 2, 3)},
    {RGB(192, 192, 192), COLOR_3DFACE, RGB(1, 2, 4)},
    {RGB(223, 223, 223), COLOR_3DLIGHT, RGB(1, 2, 5)},
};
constexpr COLORREF kBackdropPlaceholder = RGB(1, 2, 6);

void FitToDesktop(CBitmap& picture) {
    // The backdrop first: it wins over the greys, should it be one of them.
    picture.ReplaceColor(picture.GetPixel(0, 0), kBackdropPlaceholder);
    for (const GreyMapping& m : kGreys)
        picture.ReplaceColor(m.grey, m.placeholder);
    for (const GreyMapping& m : kGreys)
        picture.ReplaceColor(m.placeholder, GetSysColor(m.sysColor));
    picture.ReplaceColor(kBackdropPlaceholder, GetSysColor(COLOR_3DFACE));
}
} // namespace

int LoadScanBitmaps(CBitmap* frames) {
    int loaded = 0;
    for (std::size_t i = 0; i < std::size(kScanBitmapIds); ++i) {
        if (!frames[i].LoadBitmap(kScanBitmapIds[i]))
            continue;
        FitToDesktop(frames[i]);
        ++loaded;
    }
    return loaded;
}
