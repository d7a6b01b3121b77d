#include "tagreading.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>

namespace torvane {

struct TagReading::Shared
{
    // Const, as the readers share them: a non-const [] would detach the list on each thread.
    const QString prefix;
    const QStringList names;
    const MediaKinds kinds;

    Shared(const QString &folderPrefix, const QStringList &listed, MediaKinds asked)
        : prefix(folderPrefix), names(listed), kinds(asked)
    {}

    std::atomic<qsizetype> next = 0;
    std::atomic<bool> stop = false;
    std::mutex mutex;
    std::condition_variable more;
    Read read;            // read, not taken yet
    qsizetype unread = 0; // not read yet

    void serve()
    {
        for (qsizetype i = next++; i < names.size() && !stop; i = next++) {
            auto tags = std::make_shared<const MediaTags>(readMediaTags(prefix + names[i], kinds));
            bool wake = false;
            {
                const std::lock_guard lock(mutex);
                read.emplace_back(i, std::move(tags));
                --unread;
                // A waiter wakes for the first row of a batch and for the end, not for each row.
                wake = read.size() == 1 || unread == 0;
            }
            if (wake)
                more.notify_all();
        }
    }
};

TagReading::TagReading(const QString &folder, const QStringList &names, MediaKinds kinds)
    : d(std::make_unique<Shared>(folder.endsWith(u'/') ? folder : folder + u'/', names, kinds))
{
    d->unread = names.size();
    // Reading waits on the disk more than on the core: a few files at once keep it busy.
    for (int i = 0; i < 4 && i < names.size(); ++i) {
        try {
            m_threads.emplace_back(&Shared::serve, d.get());
        } catch (const std::system_error &) {
            break;
        }
    }
    // Where no thread could be started, the reading is done here and now.
    if (m_threads.empty())
        d->serve();
}

TagReading::~TagReading()
{
    d->stop = true;
    for (std::thread &thread : m_threads)
        thread.join();
}

TagReading::Read TagReading::take()
{
    const std::lock_guard lock(d->mutex);
    return std::exchange(d->read, {});
}

qsizetype TagReading::left() const
{
    const std::lock_guard lock(d->mutex);
    return d->unread;
}

void TagReading::waitForMore(int milliseconds)
{
    std::unique_lock lock(d->mutex);
    d->more.wait_for(lock, std::chrono::milliseconds(milliseconds),
                     [this] { return !d->read.empty() || d->unread == 0; });
}

} // namespace torvane
