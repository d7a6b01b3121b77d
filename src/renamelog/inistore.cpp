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

// The file last used, kept parsed and open between calls. It is trusted only while the file at
// the path is the same file with the same size; otherwise it is read again.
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

IniWrite failed(const FsResult &result)
{
    return {IniWrite::Failed, result};
}

// A new file holding just this entry, created exclusively so that nothing is written through a
// link someone put there.
IniWrite createWith(const QString &section, const QString &key, const QString &value,
                    ProfileText::PutMode mode)
{
    Cache &c = cache();
    auto text = std::make_unique<ProfileText>(logCodec());
    ProfileText::Edit edit;
    if (const auto refusal = text->planPut(section, key, value, mode, edit);
        refusal != ProfileText::Refusal::None)
        return refused(refusal);
    DurableFile file;
    if (FsResult created = file.create(iniPath); !created) {
        if (created.code == EEXIST)
            return {IniWrite::FileExists, created};
        return failed(created);
    }
    if (FsResult written = file.writeAt(0, edit.inserted); !written) {
        // Leave nothing behind rather than a cut line.
        file.close();
        static_cast<void>(removeFile(iniPath)); // we made it a moment ago; failing here is moot

        return failed(written);
    }
    text->apply(edit);
    c.clear();
    c.path = iniPath;
    c.stamp = file.stamp().value_or(FileStamp{0, 0, -1});
    c.file = std::move(file);
    c.text = std::move(text);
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

IniWrite put(const QString &section, const QString &key, const QString &value,
             ProfileText::PutMode mode, IniFile fileMode)
{
    if (iniPath.isEmpty())
        return failed(FsResult::fromErrno(ENOENT));
    bool nothing = false;
    const FsResult loaded = load(true, &nothing);
    if (nothing) {
        if (fileMode == IniFile::Existing)
            return failed(loaded);
        return createWith(section, key, value, mode);
    }
    if (fileMode == IniFile::New)
        return {IniWrite::FileExists, FsResult::fromErrno(EEXIST)};
    if (!loaded)
        return failed(loaded);
    ProfileText::Edit edit;
    if (const auto refusal = cache().text->planPut(section, key, value, mode, edit);
        refusal != ProfileText::Refusal::None)
        return refused(refusal);
    if (FsResult committed = commit(edit); !committed)
        return failed(committed);
    return {IniWrite::Written, {}};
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
    return put(section, key, value, ProfileText::PutMode::Replace, IniFile::Any);
}

void putIniValue(const QString &section, const QString &key, const QString &value)
{
    // The callers of this form do not look at the outcome (see writeIniValue).
    static_cast<void>(writeIniValue(section, key, value));
}

IniWrite addIniEntry(const QString &section, const QString &key, const QString &value, IniFile file)
{
    return put(section, key, value, ProfileText::PutMode::Add, file);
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
