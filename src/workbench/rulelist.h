#pragma once

#include "mediatags/mediatags.h"
#include "workbench/nameencoding.h"
#include "workbench/previewrow.h"
#include "workbench/textforms.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace torvane {

// The rules a user adds after the option buttons' rule. Each acts on a part of the name the
// earlier rules made, split as the option rules split it: the name part before the first dot,
// the extension part after it.
enum class RulePart { Name, Extension, Whole };

enum class ListRuleKind { Replace, Insert, Remove, Case, Tidy, Template, Number, Convert };

enum class CaseStyle { Upper, Lower, Capital, Title };

// Where a Number rule puts the number: as the whole part (as the option rule's running number
// does), before or after it, or in place of each "{n}" in it.
enum class NumberPlace { Replace, Before, After, Token };

// The order a Number rule counts in: the listing's, names with their numbers compared as numbers
// and their text as the locale sorts it, the files' times, their sizes, or the times the photos
// were taken (else the files' times).
enum class NumberOrder { Listing, Natural, Modified, Size, Taken };

// What the rules know of a file beyond its name.
struct RuleFile
{
    QString folder; // the name of the folder it is in
    QDateTime modified;
    qint64 size = 0;
    std::shared_ptr<const MediaTags> tags; // null: not read (yet)
};

struct ListRule
{
    ListRuleKind kind = ListRuleKind::Replace;
    RulePart part = RulePart::Name;
    bool enabled = true;

    // Replace: `find` as plain text or a regular expression; in `replacement` of an expression,
    // $1..$9 and ${name} stand for what the match captured, $$ for a "$".
    QString find;
    QString replacement;
    bool regex = false;
    bool caseSensitive = true;
    bool firstOnly = false;

    // Insert `text` at `position`, or Remove `count` characters from `position`; counted in
    // whole characters, from the start or (fromEnd) back from the end. For Template, `text` is
    // the new part: {name} and {ext} (the parts of the name so far), {n} (the count, as the
    // list's Number rule writes it), {folder}, {modified:FORMAT} (a Qt date format) and other
    // text as it stands.
    QString text;
    int position = 0;
    int count = 0;
    bool fromEnd = false;

    CaseStyle style = CaseStyle::Upper;

    // Number: start + step for each file counted before, at least `width` digits.
    int start = 1;
    int step = 1;
    int width = 5;
    NumberPlace place = NumberPlace::Replace;
    NumberOrder order = NumberOrder::Listing;

    // Convert: the form, and for FixEncoding the encoding (Guess: the one the folder's names fit
    // best, see withEncodingGuessed; a guess not yet made changes nothing).
    ConvertForm form = ConvertForm::FixEncoding;
    NameEncoding encoding = NameEncoding::Guess;

    bool operator==(const ListRule &) const = default;
};

// A rule list made ready once per change: regular expressions compiled, the first rule that
// cannot be used found. An unusable list changes no name.
class RuleList
{
public:
    RuleList() = default;
    explicit RuleList(std::vector<ListRule> rules);

    // The first rule that cannot be used (-1: none) and why, in the expression's own words.
    qsizetype invalidRule() const { return m_invalidRule; }
    QString error() const { return m_error; }
    // Where in the rule's expression the error lies, in code units.
    qsizetype errorOffset() const { return m_errorOffset; }

    // Whether no rule of it is enabled: it changes no name.
    bool isEmpty() const { return m_enabled == 0; }

    // The order its Number rule counts in (the listing's where it has none).
    NumberOrder numberOrder() const;

    // `name` with every enabled rule applied in order, for the file `file` that comes at
    // `counted` in the counting order; `name` itself where the list cannot be used.
    QString apply(const QString &name, const RuleFile &file = {}, qsizetype counted = 0) const;

    // What one thread applies the list with, name after name: buffers kept from name to name and,
    // on a thread other than the one that made the list, copies of its expressions. It lives on
    // the stack of the thread that uses it: a thread-local object's end, when a thread started by
    // std::thread ends, is not safe on every platform (it crashed on Windows).
    class Workspace
    {
    public:
        Workspace();
        ~Workspace();
        Workspace(const Workspace &) = delete;
        Workspace &operator=(const Workspace &) = delete;

        // What the tags of the last name applied lacked.
        ValueLack lack() const;

    private:
        friend class RuleList;
        struct Data;
        std::unique_ptr<Data> d;
    };
    QString apply(const QString &name, const RuleFile &file, qsizetype counted,
                  Workspace &space) const;

private:
    // A template cut once into its text and its tokens.
    struct Piece
    {
        enum Kind : quint8 {
            Text,
            Name,
            Extension,
            Count,
            Folder,
            Modified,
            Taken,
            Camera,
            Make,
            Lens,
            Title,
            Artist,
            Album,
            Track,
            Disc,
            Year
        };
        Kind kind = Text;
        QString text; // Text: itself; Modified, Taken: the date format
    };
    struct Ready
    {
        ListRule rule;
        QRegularExpression expression; // Replace only
        // Replace: text that every match starts with, and how it is compared; a name or the
        // rest of one without it has no match.
        QString leading;
        Qt::CaseSensitivity leadingCase = Qt::CaseSensitive;
        std::vector<Piece> pieces; // Template only
    };
    // The value of the tag token `piece` of `file`; `lack` made worse where it has none.
    static QString tagValue(const Piece &piece, const RuleFile &file, ValueLack &lack);
    // The count as the list writes it, into `out`.
    void writeCount(qsizetype counted, QString &out) const;
    // The rule's expression, as this thread is to match with it.
    const QRegularExpression &expressionFor(size_t rule, Workspace &space) const;

    std::vector<Ready> m_rules;
    qsizetype m_number = -1;      // the first enabled Number rule
    bool m_counts = false;        // whether an enabled rule writes the count
    quint64 m_serial = 0;         // the list's rules, told apart from another list's
    Qt::HANDLE m_maker = nullptr; // the thread that made the list
    qsizetype m_enabled = 0;
    qsizetype m_invalidRule = -1;
    QString m_error;
    qsizetype m_errorOffset = -1;
};

// The kinds of tags the enabled rules of `rules` read.
MediaKinds mediaKindsRead(const std::vector<ListRule> &rules);

// Whether a rule of `rules` repairs encodings.
bool repairsEncoding(const std::vector<ListRule> &rules);
// The rules with each FixEncoding rule's Guess made `guess` (guessEncoding of the listing).
std::vector<ListRule> withEncodingGuessed(std::vector<ListRule> rules, NameEncoding guess);

// Where each file comes in `order` (0 for the first counted); files alike in the order keep the
// listing's. `files` runs beside `names`.
std::vector<qsizetype> countingPositions(const QStringList &names,
                                         const std::vector<RuleFile> &files, NumberOrder order);

// The pieces of the rules, for the rules and their tests.
// Names compared with runs of digits as numbers ("写真2" before "写真10"), the rest as the
// locale sorts text.
bool naturalLess(QStringView a, QStringView b);
QString titleText(QStringView text);
// Blanks at the ends and repeated ones inside, and a copy mark at the end (" (2)",
// " - コピー", " - Copy") taken away.
QString tidyText(QStringView text);

} // namespace torvane
