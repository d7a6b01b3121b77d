#include "renamelog.h"

#include <QFileInfo>

#include <cerrno>

namespace torvane {

namespace {

const TextCodec &logCodec()
{
    // Names that are not UTF-8 go into the log as the bytes they are, and come back so.
    static const TextCodec codec = TextCodec::system().keepingBytes();
    return codec;
}

IniWrite refused(ProfileText::Refusal refusal)
{
    switch (refusal) {
    case ProfileText::Refusal::KeyExists:
        return {IniWrite::KeyExists, FsResult::fromErrno(EEXIST)};
    case ProfileText::Refusal::BadText:
    case ProfileText::Refusal::NotEncodable:
        return {IniWrite::BadText, FsResult::fromErrno(EILSEQ)};
    case ProfileText::Refusal::None:
        break;
    }
    return {IniWrite::Written, {}};
}

} // namespace

bool readsBackAsKey(QStringView fileName)
{
    return !fileName.contains(u'=') && (fileName.isEmpty() || !isProfileBlank(fileName.back()));
}

bool logCanWrite(QStringView text)
{
    return !holdsLineBreak(text) && logCodec().canEncode(text);
}

bool logIsUtf8()
{
    return logCodec().isUtf8();
}

RenameLog::RenameLog(QString path) : m_path(std::move(path)) {}

RenameLog::~RenameLog() = default;

void RenameLog::forget()
{
    m_file.close();
    m_text.reset();
}

void RenameLog::close()
{
    forget();
}

// The file at the path, parsed. `nothing` is set when no regular file is there.
FsResult RenameLog::load(bool forWriting, bool *nothing)
{
    *nothing = false;
    if (m_text && (!forWriting || m_file.isWritable())) {
        // A check on the open file, much cheaper than a path lookup.
        const auto kept = m_file.stamp();
        if (kept && kept->links > 0 && kept->size == m_stamp.size)
            return FsResult::success();
    }
    const auto stamp = fileStamp(m_path);
    if (!stamp) {
        *nothing = true;
        forget();
        return FsResult::fromErrno(ENOENT);
    }
    if (m_text && m_stamp == *stamp && (!forWriting || m_file.isWritable()))
        return FsResult::success();

    forget();
    DurableFile file;
    FsResult opened =
        file.open(m_path, forWriting ? DurableFile::Access::ReadWrite : DurableFile::Access::Read);
    if (!opened)
        return opened;
    QByteArray bytes;
    if (FsResult read = file.readAll(bytes); !read)
        return read;
    const auto now = file.stamp();
    if (!now)
        return FsResult::fromErrno(EIO);
    m_file = std::move(file);
    m_stamp = *now;
    // Written to meanwhile: trust this reading for this call only.
    if (m_stamp.size != bytes.size())
        m_stamp.size = -1;
    m_text = std::make_unique<ProfileText>(bytes, logCodec());
    return FsResult::success();
}

// Applies one planned change to the kept text and the file: in place when it only appends or
// cuts the end, else by writing the whole file anew beside it and renaming it over.
FsResult RenameLog::commit(const ProfileText::Edit &edit)
{
    ProfileText &text = *m_text;
    const qsizetype size = text.size();
    if (!text.isUtf16() && m_stamp.size == size) {
        if (edit.appends(size)) {
            if (FsResult written = m_file.writeAt(size, edit.inserted); !written) {
                if (!m_file.truncate(size))
                    forget();
                return written;
            }
            text.apply(edit);
            m_stamp.size = text.size();
            return FsResult::success();
        }
        if (edit.inserted.isEmpty() && edit.offset + edit.removed == size) {
            if (FsResult cut = m_file.truncate(edit.offset); !cut)
                return cut;
            text.apply(edit);
            m_stamp.size = text.size();
            return FsResult::success();
        }
    }
    text.apply(edit);
    return rewrite();
}

// Writes the kept text as a new file over the old one. Windows replaces no file that is open,
// so ours is closed first.
FsResult RenameLog::rewrite()
{
    const auto bytes = m_text->fileBytes();
    m_file.close();
    FsResult result = bytes ? rewriteFile(m_path, *bytes) : FsResult::fromErrno(EILSEQ);
    forget(); // the file at the path is a new one now, or the text no longer matches it
    return result;
}

// Writes entries with one write to the file: appended when they all go at its end (the case of
// a log being written), else by writing the whole file anew. A missing file is created
// exclusively, so that nothing is written through a link someone put there.
IniBatch RenameLog::put(QStringView section, const std::vector<IniPair> &pairs,
                        ProfileText::PutMode mode, IniFile fileMode)
{
    IniBatch out;
    out.each.assign(pairs.size(), IniWrite::Failed);
    out.entries.assign(pairs.size(), -1);
    const auto fail = [&](IniWrite::Status status, FsResult result) {
        out.write = {status, result};
        out.each.assign(pairs.size(), status);
        return out;
    };
    if (m_path.isEmpty())
        return fail(IniWrite::Failed, FsResult::fromErrno(ENOENT));
    bool nothing = false;
    const FsResult loaded = load(true, &nothing);
    if (nothing && fileMode == IniFile::Existing)
        return fail(IniWrite::Failed, loaded);
    if (!nothing && fileMode == IniFile::New)
        return fail(IniWrite::FileExists, FsResult::fromErrno(EEXIST));
    if (!nothing && !loaded)
        return fail(IniWrite::Failed, loaded);

    std::unique_ptr<ProfileText> fresh;
    if (nothing)
        fresh = std::make_unique<ProfileText>(logCodec());
    ProfileText &text = nothing ? *fresh : *m_text;
    const qsizetype oldSize = text.size();
    bool appendsOnly = !text.isUtf16();
    QByteArray appended;
    bool any = false;
    for (size_t i = 0; i < pairs.size(); ++i) {
        ProfileText::Edit edit;
        const auto refusal = text.planPut(section, pairs[i].key, pairs[i].value, mode, edit);
        if (refusal != ProfileText::Refusal::None) {
            out.each[i] = refused(refusal).status;
            continue;
        }
        if (edit.appends(text.size()))
            appended += edit.inserted;
        else
            appendsOnly = false;
        text.apply(edit);
        out.each[i] = IniWrite::Written;
        out.entries[i] = text.entryCount(section) - 1;
        any = true;
    }
    if (!any) {
        out.write = refused(ProfileText::Refusal::BadText);
        return out;
    }
    const auto written = [&](FsResult result) {
        if (!result) {
            for (auto &status : out.each) {
                if (status == IniWrite::Written)
                    status = IniWrite::Failed;
            }
            out.entries.assign(pairs.size(), -1);
        }
        out.write = {result ? IniWrite::Written : IniWrite::Failed, result};
        return out;
    };

    if (nothing) {
        DurableFile file;
        if (FsResult created = file.create(m_path); !created)
            return fail(created.code == EEXIST ? IniWrite::FileExists : IniWrite::Failed, created);
        if (FsResult result = file.writeAt(0, *text.fileBytes()); !result) {
            // Leave nothing behind rather than a cut line; we made the file a moment ago.
            file.close();
            static_cast<void>(removeFile(m_path));
            return written(result);
        }
        m_stamp = file.stamp().value_or(FileStamp{0, 0, -1});
        m_file = std::move(file);
        m_folderEntryDue = true;
        m_text = std::move(fresh);
        return written(FsResult::success());
    }
    if (appendsOnly && m_stamp.size == oldSize) {
        FsResult result = m_file.writeAt(oldSize, appended);
        if (!result) {
            // What reached the file is cut off again; the kept text no longer matches it.
            static_cast<void>(m_file.truncate(oldSize));
            forget();
            return written(result);
        }
        m_stamp.size = text.size();
        return written(result);
    }
    return written(rewrite());
}

IniRead RenameLog::read(const QString &key, QStringView section)
{
    IniRead out;
    if (m_path.isEmpty())
        return out;
    bool nothing = false;
    out.result = load(false, &nothing);
    if (nothing)
        return out;
    if (!out.result) {
        out.status = IniRead::Unreadable;
        return out;
    }
    const auto found = m_text->find(section, key);
    if (!found)
        return out;
    out.entry = found->entry;
    if (auto value = m_text->value(*found)) {
        out.status = IniRead::Found;
        out.value = std::move(*value);
    } else {
        out.status = IniRead::BadValue;
    }
    return out;
}

std::vector<IniPair> RenameLog::entries(QStringView section)
{
    std::vector<IniPair> out;
    forEachEntry([&out](IniPair &&pair) { out.push_back(std::move(pair)); }, section);
    return out;
}

void RenameLog::forEachEntry(const std::function<void(IniPair &&)> &each, QStringView section)
{
    bool nothing = false;
    if (!load(false, &nothing))
        return;
    m_text->forEachEntry(section, [&each](ProfileText::Pair &&pair) {
        each(IniPair{pair.at.entry, std::move(pair.key), std::move(pair.value)});
    });
}

IniSection RenameLog::summary(QStringView section)
{
    IniSection out;
    bool nothing = false;
    out.result = load(false, &nothing);
    if (out.result) {
        out.exists = m_text->sectionIndex(section) >= 0;
        out.entries = m_text->entryCount(section);
        out.fileEmpty = m_text->size() == 0;
    }
    return out;
}

IniWrite RenameLog::write(const QString &key, const QString &value, QStringView section)
{
    const IniBatch batch =
        put(section, {IniPair{-1, key, value}}, ProfileText::PutMode::Replace, IniFile::Any);
    if (batch.write.ok() || batch.each.front() == IniWrite::Written)
        return batch.write;
    return {batch.each.front(), batch.write.result};
}

IniBatch RenameLog::add(const std::vector<IniPair> &pairs, IniFile file, QStringView section)
{
    return put(section, pairs, ProfileText::PutMode::Add, file);
}

IniWrite RenameLog::add(const QString &key, const QString &value, IniFile file, QStringView section)
{
    const IniBatch batch = add({IniPair{-1, key, value}}, file, section);
    if (batch.write.ok() || batch.each.front() == IniWrite::Written)
        return batch.write;
    return {batch.each.front(), batch.write.result};
}

FsResult RenameLog::removeKey(const QString &key, QStringView section)
{
    bool nothing = false;
    const FsResult loaded = load(true, &nothing);
    if (nothing)
        return FsResult::success();
    if (!loaded)
        return loaded;
    const auto found = m_text->find(section, key);
    if (!found)
        return FsResult::success();
    return commit(m_text->planRemove(found->section, {found->entry}));
}

FsResult RenameLog::remove(const std::vector<qsizetype> &entries, QStringView section)
{
    if (entries.empty())
        return FsResult::success();
    bool nothing = false;
    const FsResult loaded = load(true, &nothing);
    if (!loaded)
        return loaded;
    const qsizetype sectionIndex = m_text->sectionIndex(section);
    const qsizetype count = m_text->entryCount(section);
    for (const qsizetype entry : entries) {
        if (sectionIndex < 0 || entry < 0 || entry >= count)
            return FsResult::fromErrno(ESTALE);
    }
    return commit(m_text->planRemove(sectionIndex, entries));
}

FsResult RenameLog::flush()
{
    if (!m_text || !m_file.isOpen())
        return FsResult::success();
    if (FsResult synced = m_file.sync(); !synced)
        return synced;
    FsResult folder = flushFolder(QFileInfo(m_path).path());
    m_folderEntryDue = m_folderEntryDue && !folder;
    return folder;
}

FsResult RenameLog::sync()
{
    if (m_folderEntryDue)
        return flush();
    if (!m_text || !m_file.isOpen())
        return FsResult::success();
    return m_file.sync();
}

} // namespace torvane
