// The Qt side of a CImageList. Only the platform layer includes this header.
#pragma once

#include <QIcon>
#include <QSize>
#include <vector>

struct ImageListImpl {
    QSize size;
    std::vector<QIcon> icons;
};
