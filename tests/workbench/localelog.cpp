// Does one thing with a folder's rename logs in the locale it is started in, as the program
// would, and prints what came of it as JSON on stdout. Arguments and output are UTF-8 whatever
// the locale, so that the test reads them the same way under any of them.
//   localelog codec                 the system text codec
//   localelog run FOLDER PREFIX     renames every file of FOLDER to PREFIX and its name, logged
//   localelog undo FOLDER           undoes the latest run
//   localelog pairs FOLDER          the link-repair pairs of the latest log
#include "linkrepair/logpairs.h"
#include "platform/textcodec.h"
#include "renamelog/lognames.h"
#include "workbench/folderlisting.h"
#include "workbench/renamerun.h"
#include "workbench/undo.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <clocale>
#include <cstdio>

using namespace torvane;
using namespace Qt::StringLiterals;

namespace {

// A listing that cannot be pointed at the folder stays on the current one: going on would
// rename the files there.
void pointAt(FolderListing &listing, const QString &folder)
{
    if (const FsResult result = listing.setFolder(folder); !result)
        qFatal("cannot list %s: %s", qUtf8Printable(folder), qUtf8Printable(result.text()));
}

FolderListing files(const QString &folder)
{
    FolderListing listing(u"*.*"_s, HiddenFiles::Include);
    pointAt(listing, folder);
    return listing;
}

FolderListing logs(const QString &folder)
{
    FolderListing listing(u"Rename*.log"_s, HiddenFiles::Exclude,
                          [](QStringView name) { return isLogName(name); });
    pointAt(listing, folder);
    return listing;
}

QJsonObject run(const QString &folder, const QString &prefix)
{
    const FolderListing listing = files(folder);
    QList<PreviewRow> preview;
    for (const QString &name : listing.names())
        preview.append({prefix + name, true});
    const RenameRunResult result =
        runRenames(listing.folder(), listing.names(), preview, LogMode::On);
    QJsonObject failures;
    for (const RenameFailure &failure : result.failures)
        failures.insert(failure.formerName, failure.result.code);
    return {{u"renamed"_s, QJsonArray::fromStringList(result.renamed)},
            {u"failures"_s, failures},
            {u"stopped"_s, result.stoppedBy.has_value()}};
}

QJsonObject undo(const QString &folder)
{
    const FolderListing listing = logs(folder);
    const UndoResult result = undoLatestRun(listing.folder(), listing.names());
    QStringList left;
    for (const UndoLeft &entry : result.left)
        left.append(entry.name);
    return {{u"status"_s, int(result.status)},
            {u"restored"_s, QJsonArray::fromStringList(result.restored)},
            {u"left"_s, QJsonArray::fromStringList(left)},
            {u"logDeleted"_s, result.logDeleted}};
}

QJsonObject pairs(const QString &folder)
{
    const FolderListing listing = files(folder);
    const LinkPairs found =
        pairsFromLatestLog(listing.folder(), listing.names(), logs(folder).names());
    QJsonObject out;
    for (qsizetype i = 0; i < found.currentPaths.size(); ++i)
        out.insert(found.currentPaths[i], found.formerNames[i]);
    return {{u"pairs"_s, out}};
}

} // namespace

int main(int argc, char **argv)
{
    // Sets the locale from the environment, as the program's application object does.
    QCoreApplication app(argc, argv);
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromUtf8(argv[i]));
    QJsonObject out;
    if (args.value(0) == u"codec"_s && args.size() == 1)
        out = {{u"codec"_s, QString::fromLatin1(TextCodec::system().name())},
               {u"ctype"_s, QString::fromLatin1(std::setlocale(LC_CTYPE, nullptr))}};
    else if (args.value(0) == u"run"_s && args.size() == 3)
        out = run(args[1], args[2]);
    else if (args.value(0) == u"undo"_s && args.size() == 2)
        out = undo(args[1]);
    else if (args.value(0) == u"pairs"_s && args.size() == 2)
        out = pairs(args[1]);
    else
        return 2;
    const QByteArray json = QJsonDocument(out).toJson(QJsonDocument::Compact);
    return std::fwrite(json.constData(), 1, size_t(json.size()), stdout) == size_t(json.size()) ? 0
                                                                                                : 1;
}
