#pragma once

#include "mediatags/mediatags.h"

#include <QStringList>

#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace torvane {

// Reads the tags of a listing's files on threads of its own, for a window that must not wait:
// the window takes what has been read as it comes. Ending it stops the reading; it waits only
// for the files being read at that moment.
class TagReading
{
public:
    TagReading(const QString &folder, const QStringList &names, MediaKinds kinds);
    ~TagReading();
    TagReading(const TagReading &) = delete;
    TagReading &operator=(const TagReading &) = delete;

    using Read = std::vector<std::pair<qsizetype, std::shared_ptr<const MediaTags>>>;
    // The rows read since the last call, each with its tags.
    Read take();
    // How many rows are not read yet.
    qsizetype left() const;
    // Waits until a row is read or `milliseconds` have passed.
    void waitForMore(int milliseconds);

private:
    struct Shared;
    std::unique_ptr<Shared> d;
    std::vector<std::thread> m_threads;
};

} // namespace torvane
