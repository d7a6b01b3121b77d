#pragma once

#include "workbench/presets.h"
#include "workbench/previewrow.h"
#include "workbench/rulelist.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

// The arguments of torvane-cli, read into what the core libraries take: a rule list, a type and a
// folder. Reading them touches nothing but the presets named.
namespace torvane {

enum class CliCommand { Help, Preview, Run, Undo, RepairLinks };

struct CommandLine
{
    CliCommand command = CliCommand::Help;
    QString folder;                     // as given
    QStringList pages;                  // repair-links: the pages, as given
    QString type = QStringLiteral("*"); // an entry of the type list
    std::vector<ListRule> rules;        // in the order given, the counter options applied
    bool log = true;
    bool json = false;
};

// The preset of a name or a file, as the window's presets are found.
using PresetSource = std::function<PresetRead(const QString &nameOrFile)>;
PresetRead loadPreset(const QString &nameOrFile);

struct CommandLineRead
{
    std::optional<CommandLine> line;
    QString error; // why the arguments cannot be used, for stderr
};

// Reads `arguments` (without the program's name). Options and the folder may come in any order
// after the command; rules combine in the order given.
CommandLineRead readCommandLine(const QStringList &arguments,
                                const PresetSource &presets = loadPreset);

// The new names of the files `names` of `folder` under `rules`, as the window's preview makes
// them with the option rule that keeps every name: `rules` alone change them.
QList<PreviewRow> ruleRows(const QString &folder, const QStringList &names,
                           const std::vector<ListRule> &rules);

// The usage text for --help.
QString usageText();

} // namespace torvane
