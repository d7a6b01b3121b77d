#pragma once

#include <QDateTime>
#include <QFlags>
#include <QString>

namespace torvane {

// What a photo's or a piece of music's own tags say of it. A value the file does not hold is
// empty, or 0 for the numbers.
struct MediaTags
{
    // When the picture was taken, as the camera's clock showed it: to the millisecond where the
    // file holds sub-seconds, at the offset from UTC it names, else in local time.
    QDateTime taken;
    QString make;
    QString model;
    QString lens;

    QString title;
    QString artist;
    QString album;
    int track = 0;
    int disc = 0;
    int year = 0;

    // The make and the model as one name, the maker's name once ("Canon" and "Canon EOS R6"
    // give "Canon EOS R6").
    QString camera() const;
};

// Which tags to read: a photo's through exiv2, music's through TagLib.
enum class MediaKind { Photo = 0x1, Music = 0x2 };
Q_DECLARE_FLAGS(MediaKinds, MediaKind)
Q_DECLARE_OPERATORS_FOR_FLAGS(MediaKinds)

// The tags of the file at `path` of the kinds asked for. A file that is not of such a kind, that
// cannot be read, or that is damaged gives what could be read of it, often nothing.
MediaTags readMediaTags(const QString &path, MediaKinds kinds);

} // namespace torvane
