#pragma once

#include <QString>
#include <QStringList>

// Photos and music with real tags, written by the tools Debian has for them (exiftool, flac,
// id3v2) so that the reading is checked against another's writing.

// A tiny JPEG or PNG (by `path`'s suffix) with exiftool's `tags` ("-DateTimeOriginal=..."). The
// error, empty when written.
QString writePhoto(const QString &path, const QStringList &tags);

// A short silent FLAC with flac's `--tag=NAME=value` `tags`, or an MP3 with id3v2's options
// (by `path`'s suffix). The error, empty when written.
QString writeMusic(const QString &path, const QStringList &tags);
