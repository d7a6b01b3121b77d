#pragma once

#include <QList>
#include <QStringList>

class QWidget;

// The captions among `window`'s controls that are not shown whole: larger than the room their
// control gives them, or overlapped by another control shown at the same time. One line each,
// naming the caption and what cuts it. Controls in `contents` show data, not captions.
QStringList cutCaptions(const QWidget *window, const QList<const QWidget *> &contents = {});

// Shows the windows in the language of TORVANE_TEST_LOCALE (a locale name such as "en_US"),
// Japanese when it is not set, whatever the machine's own language is.
void pinTestLanguage();

// Keeps what the windows remember between starts (their size, presets) in Qt's test folders,
// never the user's, and starts without a size kept. pinTestLanguage does it too.
void keepSettingsPrivate();
