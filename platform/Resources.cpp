#include "platform/Resources.h"

#include "res/ResourceTable.h"

QImage LoadResourceImage(int id) {
    const char* const* xpm = FindXpmResource(id);
    if (xpm == nullptr)
        return QImage();
    return QImage(xpm);
}
