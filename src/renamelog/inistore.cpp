#include "inistore.h"

#include "platform/durablefile.h"
#include "profile.h"

#include <QFileInfo>

#include <cerrno>
#include <memory>

namespace torvane {

QString iniPath;

IniPathGuard::IniPathGuard(const QString &path) : m_saved(iniPath)
{
    iniPath = path;
}

IniPathGuard::~IniPathGuard()
{
    closeIniFile();
    iniPath = m_saved;
}

namespace {

const TextCodec &logCodec()
{
    static const TextCodec codec = TextCodec::system();
    return codec;
}

// The file last used, kept parsed and open between calls. The first call for a path opens the
// file at the path; later calls trust the kept reading while that file still has a name and the
// size the store left it with (a check on the open file, much cheaper than a path lookup), and
// read it again otherwise. IniPathGuard lets go of it at the end of each caller's calls.
struct Cache
{
    QString path;
    DurableFile file;
    FileStamp stamp;
    std::unique_ptr<ProfileText> text;

    void clear()
    {
        path.clear();
        file.close();
        text.reset();
    }
};

Cache &cache()
{
    static Cache instance;
    return instance;
}

// The file at iniPath, parsed. `nothing` is set when no regular file is there.
FsResult load(bool forWriting, bool *nothing)
{
    Cache &c = cache();
    *nothing = false;
    if (c.text && c.path == iniPath && (!forWriting || c.file.isWritable())) {
        const auto kept = c.file.stamp();
        if (kept && kept->links > 0 && kept->size == c.stamp.size)
            return FsResult::success();
    }
    const auto stamp = fileStamp(iniPath);
    if (!stamp) {
        *nothing = true;
        if (c.path == iniPath)
            c.clear();
        return FsResult::fromErrno(ENOENT);
    }
    if (c.text && c.path == iniPath && c.stamp == *stamp && (!forWriting || c.file.isWritable()))
        return FsResult::success();

    c.clear();
    DurableFile file;
    FsResult opened =
        file.open(iniPath, forWriting ? DurableFile::Access::ReadWrite : DurableFile::Access::Read);
    if (!opened)
        return opened;
    QByteArray bytes;
    if (FsResult read = file.readAll(bytes); !read)
        return read;
    const auto now = file.stamp();
    if (!now)
        return FsResult::fromErrno(EIO);
    c.path = iniPath;
    c.file = std::move(file);
    c.stamp = *now;
    // Written to meanwhile: trust this reading for this call only.
    if (c.stamp.size != bytes.size())
        c.stamp.size = -1;
    c.text = std::make_unique<ProfileText>(bytes, logCodec());
    return FsResult::success();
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

// Applies one planned change to the cached text and the file: in place when it only appends or
// cuts the end, else by writing the whole file anew beside it and renaming it over.
FsResult commit(const ProfileText::Edit &edit)
{
    Cache &c = cache();
    ProfileText &text = *c.text;
    const qsizetype size = text.size();
    if (!text.isUtf16() && c.stamp.size == size) {
        if (edit.appends(size)) {
            if (FsResult written = c.file.writeAt(size, edit.inserted); !written) {
                if (!c.file.truncate(size))
                    c.clear();
                return written;
            }
            text.apply(edit);
            c.stamp.size = text.size();
            return FsResult::success();
        }
        if (edit.inserted.isEmpty() && edit.offset + edit.removed == size) {
            if (FsResult cut = c.file.truncate(edit.offset); !cut)
                return cut;
            text.apply(edit);
            c.stamp.size = text.size();
            return FsResult::success();
        }
    }
    text.apply(edit);
    const auto bytes = text.fileBytes();
    FsResult result = bytes ? rewriteFile(iniPath, *bytes) : FsResult::fromErrno(EILSEQ);
    c.clear(); // the file at the path is a new one now, or the text no longer matches it
    return result;
}

// Writes entries with one write to the file: appended when they all go at its end (the case of
// a log being written), else by writing the whole file anew. A missing file is created
// exclusively, so that nothing is written through a link someone put there.
IniBatch put(const QString &section, const std::vector<IniPair> &pairs, ProfileText::PutMode mode,
             IniFile fileMode)
{
    IniBatch out;
    out.each.assign(pairs.size(), IniWrite::Failed);
    out.entries.assign(pairs.size(), -1);
    const auto fail = [&](IniWrite::Status status, FsResult result) {
        out.write = {status, result};
        out.each.assign(pairs.size(), status);
        return out;
    };
    if (iniPath.isEmpty())
        return fail(IniWrite::Failed, FsResult::fromErrno(ENOENT));
    Cache &c = cache();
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
    ProfileText &text = nothing ? *fresh : *c.text;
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
        if (FsResult created = file.create(iniPath); !created)
            return fail(created.code == EEXIST ? IniWrite::FileExists : IniWrite::Failed, created);
        if (FsResult result = file.writeAt(0, *text.fileBytes()); !result) {
            // Leave nothing behind rather than a cut line; we made the file a moment ago.
            file.close();
            static_cast<void>(removeFile(iniPath));
            return written(result);
        }
        c.clear();
        c.path = iniPath;
        c.stamp = file.stamp().value_or(FileStamp{0, 0, -1});
        c.file = std::move(file);
        c.text = std::move(fresh);
        return written(FsResult::success());
    }
    if (appendsOnly && c.stamp.size == oldSize) {
        FsResult result = c.file.writeAt(oldSize, appended);
        if (!result) {
            // What reached the file is cut off again; the kept text no longer matches it.
            static_cast<void>(c.file.truncate(oldSize));
            c.clear();
            return written(result);
        }
        c.stamp.size = text.size();
        return written(result);
    }
    const auto bytes = text.fileBytes();
    FsResult result = bytes ? rewriteFile(iniPath, *bytes) : FsResult::fromErrno(EILSEQ);
    c.clear(); // the file at the path is a new one now, or the text no longer matches it
    return written(result);
}

IniWrite putOne(const QString &section, const QString &key, const QString &value,
                ProfileText::PutMode mode, IniFile fileMode)
{
    const IniBatch batch = put(section, {IniPair{-1, key, value}}, mode, fileMode);
    if (batch.write.ok() || batch.each.front() == IniWrite::Written)
        return batch.write;
    return {batch.each.front(), batch.write.result};
}

} // namespace

IniRead readIniValue(const QString &section, const QString &key)
{
    IniRead out;
    if (iniPath.isEmpty())
        return out;
    bool nothing = false;
    out.result = load(false, &nothing);
    if (nothing)
        return out;
    if (!out.result) {
        out.status = IniRead::Unreadable;
        return out;
    }
    const ProfileText &text = *cache().text;
    const auto found = text.find(section, key);
    if (!found)
        return out;
    out.entry = found->entry;
    if (auto value = text.value(*found)) {
        out.status = IniRead::Found;
        out.value = std::move(*value);
    } else {
        out.status = IniRead::BadValue;
    }
    return out;
}

QString getIniValue(const QString &section, const QString &key)
{
    IniRead read = readIniValue(section, key);
    return read.status == IniRead::Found ? std::move(read.value) : noEntry.toString();
}

IniWrite writeIniValue(const QString &section, const QString &key, const QString &value)
{
    return putOne(section, key, value, ProfileText::PutMode::Replace, IniFile::Any);
}

void putIniValue(const QString &section, const QString &key, const QString &value)
{
    // The callers of this form do not look at the outcome (see writeIniValue).
    static_cast<void>(writeIniValue(section, key, value));
}

IniWrite addIniEntry(const QString &section, const QString &key, const QString &value, IniFile file)
{
    return putOne(section, key, value, ProfileText::PutMode::Add, file);
}

IniBatch addIniEntries(const QString &section, const std::vector<IniPair> &pairs, IniFile file)
{
    return put(section, pairs, ProfileText::PutMode::Add, file);
}

FsResult removeIniEntry(const QString &section, const QString &key)
{
    bool nothing = false;
    const FsResult loaded = load(true, &nothing);
    if (nothing)
        return FsResult::success();
    if (!loaded)
        return loaded;
    const ProfileText &text = *cache().text;
    const auto found = text.find(section, key);
    if (!found)
        return FsResult::success();
    return commit(text.planRemove(found->section, {found->entry}));
}

FsResult removeIniEntries(const QString &section, const std::vector<qsizetype> &entries)
{
    if (entries.empty())
        return FsResult::success();
    bool nothing = false;
    const FsResult loaded = load(true, &nothing);
    if (!loaded)
        return loaded;
    const ProfileText &text = *cache().text;
    const qsizetype sectionIndex = text.sectionIndex(section);
    const qsizetype count = text.entryCount(section);
    for (const qsizetype entry : entries) {
        if (sectionIndex < 0 || entry < 0 || entry >= count)
            return FsResult::fromErrno(ESTALE);
    }
    return commit(text.planRemove(sectionIndex, entries));
}

IniSection readIniSection(const QString &section)
{
    IniSection out;
    bool nothing = false;
    out.result = load(false, &nothing);
    if (out.result) {
        const ProfileText &text = *cache().text;
        out.exists = text.sectionIndex(section) >= 0;
        out.entries = text.entryCount(section);
        out.fileEmpty = text.size() == 0;
    }
    return out;
}

std::vector<IniPair> readIniEntries(const QString &section)
{
    std::vector<IniPair> out;
    bool nothing = false;
    if (!load(false, &nothing))
        return out;
    for (auto &pair : cache().text->entries(section))
        out.push_back(IniPair{pair.at.entry, std::move(pair.key), std::move(pair.value)});
    return out;
}

FsResult syncIniFile()
{
    Cache &c = cache();
    if (!c.text || c.path != iniPath || !c.file.isOpen())
        return FsResult::success();
    if (FsResult synced = c.file.sync(); !synced)
        return synced;
    return flushFolder(QFileInfo(iniPath).path());
}

void closeIniFile()
{
    cache().clear();
}

} // namespace torvane
