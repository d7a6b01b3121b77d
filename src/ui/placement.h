#pragma once

#include <QFont>
#include <QRect>

class QLabel;
class QPushButton;
class QString;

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

// Makes the label's font smaller in quarter points, as far as needed, until its text fits the
// label whole: its place is fixed, and the font here may be wider than the one it was made for.
void fitText(QLabel *label);

// Gives a button a key of its own. Captions stay as they are, so it is a shortcut, not an access
// key in the caption; the tool tip, which a reader reads as the description, names it.
void giveKey(QPushButton *button, const QString &key);

} // namespace torvane
