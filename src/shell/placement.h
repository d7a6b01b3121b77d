#pragma once

#include <QFont>
#include <QRect>

namespace torvane {

// Places and sizes of the windows are given in twips; 15 twips make one device-independent
// pixel, and Qt scales those for the screen.
inline int px(int twips)
{
    return (twips + 7) / 15;
}

inline QRect twips(int left, int top, int width, int height)
{
    return {px(left), px(top), px(width), px(height)};
}

// The Japanese proportional gothic the windows were laid out with, or the nearest font here.
QFont japaneseFont(qreal points);

} // namespace torvane
