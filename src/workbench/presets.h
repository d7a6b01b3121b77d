#pragma once

#include "platform/filesystem.h"
#include "workbench/rulelist.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// Rule lists kept under a name: one JSON file each (docs/presets.md), in a folder of the user's
// configuration.
namespace torvane {

// The version of the preset files this program writes; it reads every version up to it.
inline constexpr int presetVersion = 1;

QJsonObject presetToJson(const QString &name, const std::vector<ListRule> &rules);

struct [[nodiscard]] PresetRead
{
    enum class Status { Read, Missing, Unreadable, Damaged, Newer };
    Status status = Status::Missing;
    FsResult result; // where the file could not be read
    QString problem; // what is wrong with a damaged file, in the file's own terms
    QString name;    // the preset's name, as the file holds it
    std::vector<ListRule> rules;

    bool ok() const { return status == Status::Read; }
};

// The preset in `json` (a file's bytes).
PresetRead presetFromJson(const QByteArray &json);

class PresetStore
{
public:
    // The presets in `folder`; by default the user's configuration folder for this program.
    explicit PresetStore(QString folder = defaultFolder());
    static QString defaultFolder();

    // The names of the presets kept, in the order the locale sorts them.
    QStringList names() const;
    PresetRead load(const QString &name) const;
    // Keeps `rules` under `name`, replacing a preset of that name unless its file is damaged or
    // of a newer version: such a file is never written over (EEXIST).
    FsResult save(const QString &name, const std::vector<ListRule> &rules);
    FsResult rename(const QString &from, const QString &to);
    FsResult remove(const QString &name);

    // A preset to or from a file the user chose.
    static FsResult exportTo(const QString &path, const QString &name,
                             const std::vector<ListRule> &rules);
    static PresetRead importFrom(const QString &path);

private:
    QString pathOf(const QString &name) const;

    QString m_folder;
};

} // namespace torvane
