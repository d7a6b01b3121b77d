#include "durablefile.h"

#include "platform/pagefiles.h"

#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace torvane {

namespace {

// Removes a file of that name if there is one; a folder of that name is a failure.
FsResult removeIfPresent(const QString &path)
{
    if (!pathExists(path))
        return FsResult::success();
    const FsResult r = removeFile(path);
    if (!r && !pathExists(path))
        return FsResult::success(); // gone meanwhile
    return r;
}

// A copy of `from` with the same contents and attributes, for where no hard link is allowed.
FsResult copyFile(const QString &from, const QString &to)
{
    const FileContents contents = readRegularFile(from);
    if (!contents.result)
        return contents.result;
    DurableFile copy;
    if (const FsResult r = copy.create(to, contents.attributes); !r)
        return r;
    FsResult result = copy.writeAt(0, contents.bytes);
    if (result)
        result = copy.finish();
    if (!result) {
        copy.close();
        // The copy's failure is what the caller reports; a part-copy that stays is removed
        // before the next backup is made.
        static_cast<void>(removeFile(to));
    }
    return result;
}

FsResult makeBackup(const QString &path, const QString &backupPath)
{
    const FsResult linked = linkFile(path, backupPath);
    if (!linked && isLinkUnsupported(linked))
        return copyFile(path, backupPath);
    return linked;
}

} // namespace

DurableFile::~DurableFile()
{
    close();
}

DurableFile::DurableFile(DurableFile &&other) noexcept
    : m_file(std::exchange(other.m_file, -1)), m_writable(std::exchange(other.m_writable, false))
{}

DurableFile &DurableFile::operator=(DurableFile &&other) noexcept
{
    if (this != &other) {
        close();
        m_file = std::exchange(other.m_file, -1);
        m_writable = std::exchange(other.m_writable, false);
    }
    return *this;
}

FsResult DurableFile::readAll(QByteArray &data) const
{
    data.clear();
    if (!isOpen())
        return FsResult::fromErrno(EBADF);
    qint64 size = 0;
    if (const FsResult r = sizeNow(size); !r)
        return r;
    // A file larger than anything the program reads (a huge or sparse one) is refused before
    // memory is taken for it.
    if (size > largestRead)
        return FsResult::fromErrno(EFBIG);
    // The size is a hint only: the file may change while it is read. The byte beyond it finds
    // the end without growing the buffer.
    qsizetype capacity = qsizetype(size) + 1;
    data.resize(capacity);
    qsizetype done = 0;
    for (;;) {
        if (done == capacity) {
            if (capacity > largestRead) {
                data.clear();
                return FsResult::fromErrno(EFBIG);
            }
            capacity = std::min<qsizetype>(capacity * 2, largestRead + 1);
            data.resize(capacity);
        }
        qsizetype got = 0;
        if (const FsResult r = readAt(done, data.data() + done, capacity - done, got); !r) {
            data.clear();
            return r;
        }
        if (got == 0)
            break;
        done += got;
    }
    data.resize(done);
    return FsResult::success();
}

SwapResult writeAndSwap(const QString &path, const QString &workPath, const QString &backupPath,
                        const std::function<FsResult(DurableFile &)> &write)
{
    using Step = SwapResult::Step;
    const std::optional<FileAttributes> attributes = fileAttributes(path);

    if (const FsResult r = removeIfPresent(workPath); !r)
        return {Step::RemoveLeftover, workPath, r};
    DurableFile work;
    if (const FsResult r = work.create(workPath, attributes); !r)
        return {Step::CreateWork, workPath, r};

    // The work file is ours from here: any failure removes it again.
    const auto failed = [&](Step step, const QString &concerned, const FsResult &r) {
        work.close();
        // The step's failure is what the caller reports; a work file that stays is removed
        // before the next swap writes one.
        static_cast<void>(removeFile(workPath));
        return SwapResult{step, concerned, r};
    };
    FsResult written = write(work);
    if (written)
        written = work.finish();
    if (!written)
        return failed(Step::WriteWork, workPath, written);

    if (!backupPath.isEmpty()) {
        if (const FsResult r = removeIfPresent(backupPath); !r)
            return failed(Step::RemoveBackup, backupPath, r);
        if (const FsResult r = makeBackup(path, backupPath); !r)
            return failed(Step::MakeBackup, backupPath, r);
    }
    if (const FsResult r = replaceFile(workPath, path); !r)
        return failed(Step::Replace, path, r);
    // The file has its new contents; flushing the folder only makes the new name durable sooner.
    static_cast<void>(flushFolder(QFileInfo(path).path()));
    return {};
}

FsResult rewriteFile(const QString &path, QByteArrayView contents)
{
    const QFileInfo info(path);
    const QString workPath = info.path() + u"/." + info.fileName() + u".torvane-new";
    return writeAndSwap(path, workPath, {},
                        [&](DurableFile &work) { return work.writeAt(0, contents); })
        .result;
}

} // namespace torvane
