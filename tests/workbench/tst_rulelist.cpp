/*
 * Feeds names through RuleList, an ordered list of ListRule values, and compares what apply()
 * makes with an expected name. Most cases build rules with the helpers in the anonymous namespace,
 * each setting its kind and fields on a default ListRule, and run them on the name part, the
 * extension or the whole name. Numbering and tag cases also pass a RuleFile holding a folder, a
 * modified time, a size and shared MediaTags. Other cases check countingPositions, previewRows
 * over a large listing against row-by-row results, tag reading spread over threads, and the guess
 * of a folder's encoding.
 */
#include "platform/textcodec.h"
#include "workbench/renamerows.h"
#include "workbench/rulelist.h"
#include "workbench/rulepreview.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace torvane;
using namespace Qt::StringLiterals;

// Lets QTest columns and QFETCH hold these types: the rule list, the encoding, the part and the
// conversion form.
Q_DECLARE_METATYPE(std::vector<torvane::ListRule>)
Q_DECLARE_METATYPE(torvane::NameEncoding)
Q_DECLARE_METATYPE(torvane::RulePart)
Q_DECLARE_METATYPE(torvane::ConvertForm)

namespace {

// kind is left at its default, which every case here treats as the replace rule; find is plain
// text unless regex is set, and works on the name part unless a part is given.
ListRule replace(const QString &find, const QString &replacement, bool regex = false,
                 RulePart part = RulePart::Name)
{
    ListRule rule;
    rule.find = find;
    rule.replacement = replacement;
    rule.regex = regex;
    rule.part = part;
    return rule;
}

// position counts whole characters from the start, or back from the end when fromEnd is set.
ListRule insert(const QString &text, int position, bool fromEnd = false,
                RulePart part = RulePart::Name)
{
    ListRule rule;
    rule.kind = ListRuleKind::Insert;
    rule.text = text;
    rule.position = position;
    rule.fromEnd = fromEnd;
    rule.part = part;
    return rule;
}

// With fromEnd, the removed span ends position characters before the end: remove(1, 2, true) on
// abcde drops c and d, leaving abe.
ListRule remove(int position, int count, bool fromEnd = false, RulePart part = RulePart::Name)
{
    ListRule rule;
    rule.kind = ListRuleKind::Remove;
    rule.position = position;
    rule.count = count;
    rule.fromEnd = fromEnd;
    rule.part = part;
    return rule;
}

ListRule cased(CaseStyle style, RulePart part = RulePart::Name)
{
    ListRule rule;
    rule.kind = ListRuleKind::Case;
    rule.style = style;
    rule.part = part;
    return rule;
}

// Unlike the other helpers, a template defaults to the whole name, so a template that wants the
// extension writes {ext} itself.
ListRule fromTemplate(const QString &text, RulePart part = RulePart::Whole)
{
    ListRule rule;
    rule.kind = ListRuleKind::Template;
    rule.text = text;
    rule.part = part;
    return rule;
}

// Sets no part; place chooses where the number lands: before or after the name part, in place of
// it, or at an {n} token.
ListRule number(int start, int step, int width, NumberPlace place)
{
    ListRule rule;
    rule.kind = ListRuleKind::Number;
    rule.start = start;
    rule.step = step;
    rule.width = width;
    rule.place = place;
    return rule;
}

ListRule tidy()
{
    ListRule rule;
    rule.kind = ListRuleKind::Tidy;
    return rule;
}

// Changes a copy of the rule through a lambda, for fields no helper takes, such as firstOnly,
// caseSensitive or enabled.
template<typename Change> ListRule with(ListRule rule, Change change)
{
    change(rule);
    return rule;
}

} // namespace

class RuleListTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void applies_data();
    void applies();
    void badExpressionChangesNothing();
    void numbersAndTemplates_data();
    void numbersAndTemplates();
    void tagTokens_data();
    void tagTokens();
    void tagsReadByThreadsAsOneByOne();
    void countingOrder_data();
    void countingOrder();
    void largePreviewMatchesRowByRow();
    void repairsNamesFromAnotherEncoding_data();
    void repairsNamesFromAnotherEncoding();
    void guessesTheFolderEncoding_data();
    void guessesTheFolderEncoding();
    void portableNames_data();
    void portableNames();
    void conversions_data();
    void conversions();
};

void RuleListTest::applies_data()
{
    using Rules = std::vector<ListRule>;
    QTest::addColumn<Rules>("rules");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");

    const QString kana = u"か\u3099"_s; // が as か and its sound mark
    // One character outside the basic plane, held as two UTF-16 units; Insert and Remove must
    // treat it as one.
    const QString face = u"\U0001F600"_s;
    // Adds one data row named by tag, holding the rules, the name and the expected result.
    const auto row = [](const char *tag, Rules rules, const QString &name, const QString &made) {
        QTest::newRow(tag) << rules << name << made;
    };
    // An empty list gives back the name unchanged.
    row("no rules", {}, u"a.jpg"_s, u"a.jpg"_s);
    // Replace.
    row("plain, every match", {replace(u"a"_s, u"x"_s)}, u"banana.a"_s, u"bxnxnx.a"_s);
    // With regex off the dot matches only a dot, and on the whole name both dots change, the
    // extension's included.
    row("plain text is no expression", {replace(u"."_s, u"-"_s, false, RulePart::Whole)},
        u"a.b.c"_s, u"a-b-c"_s);
    // Plain replacement text is literal: $1 names no capture.
    row("plain $ stays", {replace(u"a"_s, u"$1"_s)}, u"a.txt"_s, u"$1.txt"_s);
    // firstOnly stops after the first match: only the first a of banana changes.
    row("first match only",
        {with(replace(u"a"_s, u"x"_s), [](ListRule &r) { r.firstOnly = true; })}, u"banana"_s,
        u"bxnana"_s);
    // Matched without regard to case; the replacement is written as given.
    row("ignoring case",
        {with(replace(u"IMG"_s, u"写真"_s), [](ListRule &r) { r.caseSensitive = false; })},
        u"img_01.jpg"_s, u"写真_01.jpg"_s);
    // caseSensitive is on by default, so IMG does not match img.
    row("case counts by default", {replace(u"IMG"_s, u"写真"_s)}, u"img_01.jpg"_s, u"img_01.jpg"_s);
    // Groups of four, two and two digits are joined with hyphens.
    row("captures", {replace(u"(\\d{4})(\\d{2})(\\d{2})"_s, u"$1-$2-$3"_s, true)},
        u"IMG_20240105.jpg"_s, u"IMG_2024-01-05.jpg"_s);
    // $$ writes one dollar sign and ${n} the named group: a12b3 gives a$12b$3.
    row("named capture and $$", {replace(u"(?<n>\\d+)"_s, u"$$${n}"_s, true)}, u"a12b3"_s,
        u"a$12b$3"_s);
    // An unclosed ${ is written as it stands rather than read as a group.
    row("unclosed ${ stays", {replace(u"a"_s, u"${x"_s, true)}, u"a"_s, u"${x"_s);
    // An empty find leaves the name as it is rather than matching at every position.
    row("empty find does nothing", {replace(QString(), u"x"_s)}, u"a.b"_s, u"a.b"_s);
    // x* matches the empty text at each of the three positions around a and b, giving -a-b-.
    row("expression matching empty text", {replace(u"x*"_s, u"-"_s, true)}, u"ab"_s, u"-a-b-"_s);
    // Parts: before the first dot, after it, or the whole name.
    row("name part only", {replace(u"a"_s, u"x"_s)}, u"a.tar.gz"_s, u"x.tar.gz"_s);
    // The extension here is tar.gz; the gz before the first dot is in the name part and stays.
    row("extension part", {replace(u"gz"_s, u"bz2"_s, false, RulePart::Extension)}, u"gz.tar.gz"_s,
        u"gz.tar.bz2"_s);
    // Removing 9 from a three-letter extension takes all of it, and an emptied extension drops its
    // dot.
    row("extension emptied takes its dot", {remove(0, 9, false, RulePart::Extension)}, u"a.jpg"_s,
        u"a"_s);
    // Inserting into a name with no extension makes one, dot included.
    row("extension made for a name without one", {insert(u"txt"_s, 0, false, RulePart::Extension)},
        u"README"_s, u"README.txt"_s);
    // Insert and Remove count whole characters.
    row("insert at 2", {insert(u"_"_s, 2)}, u"abcd.txt"_s, u"ab_cd.txt"_s);
    // From the end, position 1 is one character before the end.
    row("insert 1 from the end", {insert(u"_"_s, 1, true)}, u"abcd.txt"_s, u"abc_d.txt"_s);
    // A position past the end puts the text at the end.
    row("insert past the end", {insert(u"_"_s, 99)}, u"ab.txt"_s, u"ab_.txt"_s);
    // The kana and its combining sound mark count as one character, so the text goes after both.
    row("insert after a kana with its mark", {insert(u"_"_s, 1)}, kana + u"a.txt"_s,
        kana + u"_a.txt"_s);
    // The two UTF-16 units of the face count as one character.
    row("insert after a pair", {insert(u"_"_s, 1)}, face + u"a"_s, face + u"_a"_s);
    row("remove 2 from 1", {remove(1, 2)}, u"abcd.txt"_s, u"ad.txt"_s);
    row("remove 2 ending 1 before the end", {remove(1, 2, true)}, u"abcde"_s, u"abe"_s);
    // The count is cut to what follows the position.
    row("remove more than there is", {remove(1, 99)}, u"abcd"_s, u"a"_s);
    // The kana goes together with its mark.
    row("remove a kana with its mark", {remove(0, 1)}, kana + u"a"_s, u"a"_s);
    // Counted from the end, the face's two units go together.
    row("remove a pair whole", {remove(0, 1, true)}, u"a"_s + face, u"a"_s);
    // Case.
    row("title case", {cased(CaseStyle::Title)}, u"my_PHOTO-day one's.JPG"_s,
        u"My_Photo-Day One's.JPG"_s);
    // Case on the extension part only: the name part stays.
    row("upper extension", {cased(CaseStyle::Upper, RulePart::Extension)}, u"a.jpg"_s, u"a.JPG"_s);
    // A rule that leaves an empty extension empty leaves its dot, as the option rules do.
    row("empty extension keeps its dot", {cased(CaseStyle::Upper, RulePart::Extension)}, u"ends."_s,
        u"ends."_s);
    // Capital raises the first letter and lowers all the rest, the extension included when the
    // part is Whole.
    row("capital", {cased(CaseStyle::Capital, RulePart::Whole)}, u"hELLO.TXT"_s, u"Hello.txt"_s);
    // Tidy.
    row("blanks", {tidy()}, u"  a   b\u3000 c  .txt"_s, u"a b c.txt"_s);
    // Tidy drops a trailing copy number in brackets and the blank before it.
    row("copy number", {tidy()}, u"写真 (2).jpg"_s, u"写真.jpg"_s);
    // The Japanese copy mark goes along with its number.
    row("Japanese copy mark", {tidy()}, u"写真 - コピー (3).jpg"_s, u"写真.jpg"_s);
    row("English copy mark", {tidy()}, u"report - copy.doc"_s, u"report.doc"_s);
    // A copy mark with no name before it is kept.
    row("a mark alone stays", {tidy()}, u"(1).jpg"_s, u"(1).jpg"_s);
    // A name that is not UTF-8 keeps its other bytes (here E9 and FF) as lone surrogates: each
    // is a character to every rule, and comes out as it went in.
    const QString e9(QChar(char16_t(0xDCE9)));
    const QString ff(QChar(char16_t(0xDCFF)));
    // bytes is b, the E9 byte, d, the FF byte, then name: eight characters to every rule.
    const QString bytes = u"b"_s + e9 + u"d"_s + ff + u"name"_s;
    row("kept bytes: plain replace", {replace(u"name"_s, u"NAME"_s)}, bytes + u".txt"_s,
        u"b"_s + e9 + u"d"_s + ff + u"NAME.txt"_s);
    // The dot of d.n matches the kept FF byte as one character, so d, FF and n become one hyphen.
    row("kept bytes: a byte is one character", {replace(u"d.n"_s, u"-"_s, true)}, bytes + u".txt"_s,
        u"b"_s + e9 + u"-ame.txt"_s);
    // The first two characters, b and the E9 byte, swap places.
    row("kept bytes: captured and anchored", {replace(u"^(.)(.)"_s, u"$2$1"_s, true)}, bytes,
        e9 + u"bd"_s + ff + u"name"_s);
    // Case-insensitive matching works beside the kept bytes and leaves them as they are.
    row("kept bytes: ignoring case",
        {with(replace(u"NAME"_s, u"x"_s), [](ListRule &r) { r.caseSensitive = false; })}, bytes,
        u"b"_s + e9 + u"d"_s + ff + u"x"_s);
    // Upper case changes only the letters; the kept bytes come through unchanged.
    row("kept bytes: upper", {cased(CaseStyle::Upper)}, bytes,
        u"B"_s + e9 + u"D"_s + ff + u"NAME"_s);
    // Title case passes over the kept byte at the start and capitalises the t after it.
    row("kept bytes: title", {cased(CaseStyle::Title)}, e9 + u"tude one"_s, e9 + u"Tude One"_s);
    // The copy mark goes and the kept bytes stay.
    row("kept bytes: copy mark", {tidy()}, bytes + u" (2).txt"_s, bytes + u".txt"_s);
    // A name already holding the characters the bytes would stand in as is matched by no rule.
    row("kept bytes beside plane 15", {replace(u"a"_s, u"x"_s)}, u"a"_s + e9 + u"\U000F0000"_s,
        u"a"_s + e9 + u"\U000F0000"_s);
    // In order, the disabled skipped.
    row("in order", {replace(u"a"_s, u"b"_s), replace(u"b"_s, u"c"_s)}, u"ab"_s, u"cc"_s);
    // A disabled rule is skipped. Enabled rules run in list order, each on the last one's output,
    // as the row before shows: ab becomes bb, then cc.
    row("disabled", {with(replace(u"a"_s, u"b"_s), [](ListRule &r) { r.enabled = false; })}, u"a"_s,
        u"a"_s);
}

void RuleListTest::applies()
{
    QFETCH(std::vector<ListRule>, rules);
    QFETCH(QString, name);
    QFETCH(QString, expected);
    const RuleList list(rules);
    // -1 means no rule is invalid; every row here must be valid before apply is checked.
    QCOMPARE(list.invalidRule(), -1);
    QCOMPARE(list.apply(name), expected);
}

void RuleListTest::badExpressionChangesNothing()
{
    // The second rule cannot be used: the list changes no name, and says which rule and why.
    const RuleList list(
        {replace(u"a"_s, u"b"_s), replace(u"(x"_s, u"y"_s, true), replace(u"[z"_s, u"y"_s, true)});
    // Rule 1, the first bad expression, is reported; the third, also bad, is not.
    QCOMPARE(list.invalidRule(), 1);
    QVERIFY(!list.error().isEmpty());
    // errorOffset is a position in that rule's pattern: 2 here, the end of the two-character (x.
    QCOMPARE(list.errorOffset(), 2);
    // Even the valid first rule is not applied: a list holding an invalid rule changes no name.
    QCOMPARE(list.apply(u"ax.txt"_s), u"ax.txt"_s);
    // The same text as plain text is no expression.
    const RuleList plain({replace(u"(x"_s, u"y"_s)});
    QCOMPARE(plain.invalidRule(), -1);
    // As plain text, (x is found in a(x.txt and replaced.
    QCOMPARE(plain.apply(u"a(x.txt"_s), u"ay.txt"_s);
}

void RuleListTest::numbersAndTemplates_data()
{
    using Rules = std::vector<ListRule>;
    QTest::addColumn<Rules>("rules");
    QTest::addColumn<QString>("name");
    QTest::addColumn<qsizetype>("counted"); // files counted before this one
    QTest::addColumn<QString>("expected");
    // counted is how many files come before this one in the count.
    const auto row = [](const char *tag, Rules rules, const QString &name, qsizetype counted,
                        const QString &made) {
        QTest::newRow(tag) << rules << name << counted << made;
    };
    // Start 1, counted 0, width 5: 00001 in place of the name part.
    row("number as the name", {number(1, 1, 5, NumberPlace::Replace)}, u"a.jpg"_s, 0,
        u"00001.jpg"_s);
    // 10 + 2 × 5 = 20, padded to width 3: 020.
    row("start, step and width", {number(10, 5, 3, NumberPlace::Replace)}, u"a.jpg"_s, 2,
        u"020.jpg"_s);
    // 998 + 3 = 1001 has four digits; width 2 pads and does not cut.
    row("wider than its width", {number(998, 1, 2, NumberPlace::After)}, u"a.jpg"_s, 3,
        u"a1001.jpg"_s);
    // Before the name part, padded to 2 digits.
    row("before", {number(1, 1, 2, NumberPlace::Before)}, u"a.jpg"_s, 0, u"01a.jpg"_s);
    // 1 + 3 × -1 = -2: the sign comes first, then the digits padded to 3.
    row("counting down past zero", {number(1, -1, 3, NumberPlace::After)}, u"a"_s, 3, u"a-002"_s);
    // Insert puts _{n} at the end of the name part, then the Token number fills {n} with 7.
    row("at {n}", {insert(u"_{n}"_s, 0, true), number(7, 1, 1, NumberPlace::Token)}, u"a.jpg"_s, 0,
        u"a_7.jpg"_s);
    // {folder} is the RuleFile's folder, {name} and {ext} the name's parts with their case kept,
    // and {n} is 1 + 4 = 5 at width 3: 005.
    row("template of tokens",
        {fromTemplate(u"{folder}-{name}-{n}.{ext}"_s), number(1, 1, 3, NumberPlace::Token)},
        u"写真.JPG"_s, 4, u"旅行-写真-005.JPG"_s);
    // Without a Number rule {n} still counts, here giving 00001; the part is Name, so .txt is
    // kept.
    row("template's {n} without a number rule", {fromTemplate(u"{n}_{name}"_s, RulePart::Name)},
        u"a.txt"_s, 0, u"00001_a.txt"_s);
    // {modified:...} writes the RuleFile's modified time in the format after the colon.
    row("modified time", {fromTemplate(u"{modified:yyyyMMdd-HHmm}.{ext}"_s)}, u"a.jpg"_s, 0,
        u"20240105-0930.jpg"_s);
    // An unknown token and an unclosed brace are both kept as text.
    row("unknown token stays", {fromTemplate(u"{size}{name"_s)}, u"a.b"_s, 0, u"{size}{name"_s);
}

void RuleListTest::numbersAndTemplates()
{
    QFETCH(std::vector<ListRule>, rules);
    QFETCH(QString, name);
    QFETCH(qsizetype, counted);
    QFETCH(QString, expected);
    // One file for every row: folder, modified time, size 10 and no tags.
    const RuleFile file{u"旅行"_s, QDateTime(QDate(2024, 1, 5), QTime(9, 30)), 10, {}};
    QCOMPARE(RuleList(rules).apply(name, file, counted), expected);
}

void RuleListTest::tagTokens_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("read");     // whether the file's tags were read
    QTest::addColumn<bool>("modified"); // whether the file has a time of its own
    QTest::addColumn<QString>("expected");
    // lack is held as an int and compared as one after the fetch.
    QTest::addColumn<int>("lack");
    const auto row = [](const char *tag, const QString &text, bool read, bool modified,
                        const QString &expected, ValueLack lack) {
        QTest::newRow(tag) << text << read << modified << expected << int(lack);
    };
    // The date taken with milliseconds, then camera and lens from the photo's tags.
    row("photo", u"{taken:yyyyMMdd_HHmmss.zzz} {camera} {lens}.{ext}"_s, true, true,
        u"20240501_102030.250 Canon EOS R6 RF50mm F1.8.jpg"_s, ValueLack::None);
    // The track is padded to two digits; the slash in the artist becomes an underscore.
    row("music, track in two digits, a slash made safe", u"{disc}-{track} {artist} - {title}"_s,
        true, true, u"2-03 AC_DC - Blue Moon"_s, ValueLack::None);
    row("year", u"{year} {album}"_s, true, true, u"1999 Live"_s, ValueLack::None);
    // Tags not read: {title} gives nothing and the lack is Unread, while {ext} still fills.
    row("not read yet", u"{title}.{ext}"_s, false, true, u".jpg"_s, ValueLack::Unread);
    // Tags read but no make: the token gives nothing and the lack is Missing.
    row("no such value", u"{make}-{name}"_s, true, true, u"-a"_s, ValueLack::Missing);
    // Unread outranks Missing.
    row("unread is the worse lack", u"{make}{title}"_s, false, true, QString(), ValueLack::Unread);
    // Without a date taken, the file's own time; without that either, nothing.
    row("taken falls back", u"{taken:yyyy}"_s, true, true, u"2020"_s, ValueLack::None);
    // Neither a date taken nor a modified time: nothing, and Missing.
    row("no time at all", u"{taken:yyyy}"_s, true, false, QString(), ValueLack::Missing);
}

// The tag tokens, with what the row lacks; the file is a.jpg, and the tags (where read) are of a
// photo with no make and of a song, whichever the row asks for.
void RuleListTest::tagTokens()
{
    QFETCH(QString, text);
    QFETCH(bool, read);
    QFETCH(bool, modified);
    QFETCH(QString, expected);
    QFETCH(int, lack);
    auto tags = std::make_shared<MediaTags>();
    // Only a row whose text holds the full taken format gets photo fields, so the fallback row
    // finds no date taken and uses the modified time.
    const bool photo = text.contains(u"{taken:yyyyMMdd"_s);
    if (photo) {
        tags->taken = QDateTime(QDate(2024, 5, 1), QTime(10, 20, 30, 250));
        tags->make = u"Canon"_s;
        tags->model = u"Canon EOS R6"_s;
        tags->lens = u"RF50mm F1.8"_s;
    }
    // Song fields are set for every row.
    tags->title = u"Blue Moon"_s;
    tags->artist = u"AC/DC"_s;
    tags->album = u"Live"_s;
    tags->track = 3;
    tags->disc = 2;
    tags->year = 1999;
    // Tags go in only when read; a null pointer marks them unread.
    const RuleFile file{{},
                        modified ? QDateTime(QDate(2020, 1, 1), QTime(0, 0)) : QDateTime(),
                        0,
                        read ? tags : nullptr};
    const RuleList list({fromTemplate(text)});
    // The workspace carries the lack out of apply.
    RuleList::Workspace space;
    QCOMPARE(list.apply(u"a.jpg"_s, file, 0, space), expected);
    QCOMPARE(int(space.lack()), lack);
    // A name with no lack after one that had it.
    list.apply(u"a.jpg"_s, file, 0, space);
    // A template needing no tag, applied with the same workspace after two lacking names, must
    // report None: each apply starts its lack afresh.
    RuleList({fromTemplate(u"{name}"_s)}).apply(u"a.jpg"_s, file, 0, space);
    QCOMPARE(space.lack(), ValueLack::None);
}

// The readers share the names out among their threads: each row gets its own file's tags.
void RuleListTest::tagsReadByThreadsAsOneByOne()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // MEDIA_SEEDS names the folder of sample media files the copies come from.
    const QDir seeds(QStringLiteral(MEDIA_SEEDS));
    // gone.jpg is never copied, so every fourth name has no file behind it.
    const QStringList kinds{u"photo.jpg"_s, u"song.flac"_s, u"song.mp3"_s, u"gone.jpg"_s};
    QStringList names;
    // 60 names, taking the four kinds in turn.
    for (int i = 0; i < 60; ++i) {
        const QString seed = kinds[i % kinds.size()];
        names << QString::number(i) + u'-' + seed;
        if (seed != u"gone.jpg")
            QVERIFY(QFile::copy(seeds.filePath(seed), dir.filePath(names.last())));
    }
    std::vector<RuleFile> files(size_t(names.size()));
    // readTags fills files by index, reading photo and music tags.
    readTags(dir.path(), names, MediaKind::Photo | MediaKind::Music, files);
    for (qsizetype i = 0; i < names.size(); ++i) {
        // Each file read alone is the reference its shared-out result must equal.
        const MediaTags alone =
            readMediaTags(dir.filePath(names[i]), MediaKind::Photo | MediaKind::Music);
        const std::shared_ptr<const MediaTags> &read = files[size_t(i)].tags;
        // Every row, the gone ones too, must get a tags object; the failure message names the row.
        QVERIFY2(read, qPrintable(names[i]));
        QCOMPARE(read->taken, alone.taken);
        QCOMPARE(read->title, alone.title);
        QCOMPARE(read->track, alone.track);
    }
    // These make sure the comparisons are not all of empty values: the first photo has a date
    // taken and the first song its title.
    QVERIFY(files[0].tags->taken.isValid());
    QCOMPARE(files[1].tags->title, u"Blue Moon"_s);
}

void RuleListTest::countingOrder_data()
{
    QTest::addColumn<int>("order");
    QTest::addColumn<QStringList>("expected"); // the names in counting order
    // Listing order is the names as given.
    QTest::newRow("listing") << int(NumberOrder::Listing)
                             << QStringList{u"写真10.jpg"_s, u"IMG_2.jpg"_s, u"写真2.jpg"_s,
                                            u"img_10.jpg"_s, u"IMG_02.jpg"_s};
    // Numbers as numbers; letter case is no difference, and alike names keep the listing's order.
    QTest::newRow("natural") << int(NumberOrder::Natural)
                             << QStringList{u"IMG_2.jpg"_s, u"IMG_02.jpg"_s, u"img_10.jpg"_s,
                                            u"写真2.jpg"_s, u"写真10.jpg"_s};
    // Modified times fall by 10 s from one name to the next, so the count runs the listing
    // backwards.
    QTest::newRow("modified") << int(NumberOrder::Modified)
                              << QStringList{u"IMG_02.jpg"_s, u"img_10.jpg"_s, u"写真2.jpg"_s,
                                             u"IMG_2.jpg"_s, u"写真10.jpg"_s};
    // Sizes 30, 20, 10, 40 and 50 put 写真2 first and IMG_02 last.
    QTest::newRow("size") << int(NumberOrder::Size)
                          << QStringList{u"写真2.jpg"_s, u"IMG_2.jpg"_s, u"写真10.jpg"_s,
                                         u"img_10.jpg"_s, u"IMG_02.jpg"_s};
    // Photos by their date taken, files without one by their own times, all on one line.
    QTest::newRow("taken") << int(NumberOrder::Taken)
                           << QStringList{u"IMG_02.jpg"_s, u"写真10.jpg"_s, u"写真2.jpg"_s,
                                          u"IMG_2.jpg"_s, u"img_10.jpg"_s};
}

void RuleListTest::countingOrder()
{
    QFETCH(int, order);
    QFETCH(QStringList, expected);
    const QStringList names{u"写真10.jpg"_s, u"IMG_2.jpg"_s, u"写真2.jpg"_s, u"img_10.jpg"_s,
                            u"IMG_02.jpg"_s};
    const QDateTime day(QDate(2024, 1, 1), QTime(0, 0));
    // Tags holding nothing but a date taken.
    const auto takenAt = [](const QDateTime &time) {
        auto tags = std::make_shared<MediaTags>();
        tags->taken = time;
        return tags;
    };
    // The first and fourth files have a date taken, the third tags without one, the others no
    // tags. Taken order sorts 10, 15, 30, 40 and 100 s: IMG_02 by its own time, 写真10 taken, 写真2
    // and IMG_2 by their own times, img_10 taken.
    const std::vector<RuleFile> files{{{}, day.addSecs(50), 30, takenAt(day.addSecs(15))},
                                      {{}, day.addSecs(40), 20, {}},
                                      {{}, day.addSecs(30), 10, std::make_shared<MediaTags>()},
                                      {{}, day.addSecs(20), 40, takenAt(day.addSecs(100))},
                                      {{}, day.addSecs(10), 50, {}}};
    // positions[i] is the place of names[i] in the count.
    const std::vector<qsizetype> positions = countingPositions(names, files, NumberOrder(order));
    QStringList counted(names.size());
    // Inverts positions to list the names in counting order.
    for (qsizetype i = 0; i < names.size(); ++i)
        counted[positions[size_t(i)]] = names[i];
    QCOMPARE(counted, expected);
}

// A listing large enough to be shared out among threads gives, row for row, what the list makes of
// each name alone; every thread counts and matches as the first does.
void RuleListTest::largePreviewMatchesRowByRow()
{
    QStringList names;
    // Every seventh name is a Japanese copy name; the rest are img_ names with two blanks and a
    // bracketed number.
    for (int i = 0; i < 45'000; ++i)
        names.append(i % 7 == 0 ? u"写真 %1 - コピー.JPG"_s.arg(i)
                                : u"img_%1  (%2).jpg"_s.arg(i).arg(i % 3));
    // Replace img_ and its digits with p-, tidy, title case, a {name}-{n} template, and a Token
    // number counted in natural order.
    std::vector<ListRule> rules(5);
    rules[0].find = u"img_(\\d+)"_s;
    rules[0].replacement = u"p-$1"_s;
    rules[0].regex = true;
    rules[0].caseSensitive = false;
    rules[1].kind = ListRuleKind::Tidy;
    rules[2].kind = ListRuleKind::Case;
    rules[2].style = CaseStyle::Title;
    rules[3].kind = ListRuleKind::Template;
    rules[3].text = u"{name}-{n}"_s;
    rules[4].kind = ListRuleKind::Number;
    rules[4].place = NumberPlace::Token;
    rules[4].order = NumberOrder::Natural;
    const RuleList list(rules);
    // Every file alike: folder f, no time, size 0, no tags.
    const std::vector<RuleFile> files(size_t(names.size()), RuleFile{u"f"_s, {}, 0, {}});
    // The counting order comes from the list's own Number rule.
    const std::vector<qsizetype> positions = countingPositions(names, files, list.numberOrder());
    const QList<PreviewRow> rows =
        previewRows(names, NameRule::Capital, ExtensionRule::Capital, {}, list, files, positions);
    QCOMPARE(rows.size(), names.size());
    for (qsizetype i = 0; i < names.size(); ++i) {
        // The same name made alone: the option rules through newName, then the list with that
        // row's file and position.
        const QString alone =
            list.apply(newName(names[i], i, NameRule::Capital, ExtensionRule::Capital, {}),
                       files[size_t(i)], positions[size_t(i)]);
        // The message names the row and both results.
        if (rows[i].newName != alone)
            QFAIL(qPrintable(u"row %1: %2, alone %3"_s.arg(i).arg(rows[i].newName, alone)));
    }
    // Natural order: "img_2  (2)" comes before "img_10  (1)".
    QVERIFY(positions[2] < positions[10]);
}

// Gives the test a main() without a GUI application; the member definitions after the moc include
// still belong to RuleListTest.
QTEST_GUILESS_MAIN(RuleListTest)
#include "tst_rulelist.moc"

void RuleListTest::repairsNamesFromAnotherEncoding_data()
{
    QTest::addColumn<QByteArray>("bytes"); // the name on the disk
    QTest::addColumn<NameEncoding>("from");
    QTest::addColumn<QString>("repaired"); // null: not this encoding's mistake, left as it is
    QTest::newRow("CP932") << "\x8e\xca\x90\x5e.jpg"_ba << NameEncoding::Cp932 << u"写真.jpg"_s;
    // 0x5C, a backslash in ASCII, is the second byte of ソ.
    QTest::newRow("CP932 with 0x5C")
        << "\x83\x5c\x83\x74\x83\x67.txt"_ba << NameEncoding::Cp932 << u"ソフト.txt"_s;
    QTest::newRow("EUC-JP") << "\xbc\xcc\xbf\xbf.jpg"_ba << NameEncoding::EucJp << u"写真.jpg"_s;
    QTest::newRow("ISO-2022-JP") << "\x1b$B<L??\x1b(B.jpg"_ba << NameEncoding::Iso2022Jp
                                 << u"写真.jpg"_s;
    QTest::newRow("Latin-1") << "caf\xe9 na\xefve.txt"_ba << NameEncoding::Latin1
                             << u"café naïve.txt"_s;
    QTest::newRow("UTF-8 read twice")
        << "\xc3\xa5\xe2\x80\xa0\xe2\x84\xa2\xc3\xa7\xc5\x93\xc5\xb8.jpg"_ba
        << NameEncoding::Utf8Twice << u"写真.jpg"_s;
    QTest::newRow("UTF-8 read twice, Latin")
        << "caf\xc3\x83\xc2\xa9.jpg"_ba << NameEncoding::Utf8Twice << u"café.jpg"_s;
    // A valid UTF-8 name is no CP932 mistake: no repair.
    QTest::newRow("a valid name stays") << "写真.jpg"_ba << NameEncoding::Cp932 << QString();
    QTest::newRow("a valid accented name stays")
        << "café.jpg"_ba << NameEncoding::Utf8Twice << QString();
    // Bytes of another encoding that EUC-JP cannot read give no repair.
    QTest::newRow("bytes the encoding lacks")
        << "\x8e\xca\x90\x5e.jpg"_ba << NameEncoding::EucJp << QString();
    // A name cut inside a two-byte character gives no repair.
    QTest::newRow("CP932 cut in a character")
        << "\x8e\xca\x90.jpg"_ba << NameEncoding::Cp932 << QString();
}

void RuleListTest::repairsNamesFromAnotherEncoding()
{
    QFETCH(QByteArray, bytes);
    QFETCH(NameEncoding, from);
    QFETCH(QString, repaired);
#ifdef Q_OS_WIN
    if (bytes.contains('\x1b'))
        QSKIP("Windows refuses the escape character in names: none is in ISO-2022-JP there");
#endif
    const QString name = decodeUtf8KeepingBytes(bytes);
    // value_or turns no repair into a null string, the column's mark for a name left as it is.
    QCOMPARE(repairedEncoding(name, from).value_or(QString()), repaired);
    // As a rule of the list, on the whole name; a name it cannot repair keeps its bytes.
    ListRule rule;
    rule.kind = ListRuleKind::Convert;
    rule.part = RulePart::Whole;
    rule.encoding = from;
    QCOMPARE(RuleList({rule}).apply(name), repaired.isNull() ? name : repaired);
}

void RuleListTest::guessesTheFolderEncoding_data()
{
    QTest::addColumn<QList<QByteArray>>("names");
    QTest::addColumn<NameEncoding>("guess");
    // Every set holds this plain ASCII name beside its others.
    const QByteArray plain = "IMG_0001.jpg";
    QTest::newRow("CP932") << QList<QByteArray>{"\x8e\xca\x90\x5e.jpg",
                                                "\x83\x5c\x83\x74\x83\x67.txt",
                                                "\x93\xfa\x96\x7b\x8c\xea.txt", plain}
                           << NameEncoding::Cp932;
    // CP932 reads these too, as half-width katakana: the kanji are the likelier.
    QTest::newRow("EUC-JP") << QList<QByteArray>{"\xbc\xcc\xbf\xbf.jpg", "\xc9\xbd\xbc\xa8.png",
                                                 "\xa5\xbd\xa5\xd5\xa5\xc8.txt", plain}
                            << NameEncoding::EucJp;
    QTest::newRow("ISO-2022-JP") << QList<QByteArray>{"\x1b$B<L??\x1b(B.jpg", plain}
                                 << NameEncoding::Iso2022Jp;
    // The literal is split so the hex escape ends before the e: a C++ hex escape takes every hex
    // digit after it.
    QTest::newRow("Latin-1") << QList<QByteArray>{"caf\xe9.jpg",
                                                  "Gr\xf6\xdf"
                                                  "e.txt",
                                                  plain}
                             << NameEncoding::Latin1;
    // A twice-read name beside a name that is valid UTF-8 already.
    QTest::newRow("UTF-8 read twice")
        << QList<QByteArray>{"caf\xc3\x83\xc2\xa9.jpg", "写真.jpg", plain}
        << NameEncoding::Utf8Twice;
    // All names are valid UTF-8, so the guess stays Guess.
    QTest::newRow("nothing to repair")
        << QList<QByteArray>{"写真.jpg", "café.jpg", plain} << NameEncoding::Guess;
}

// A folder's names came from one system: the encoding that reads them all, and reads them as
// the likeliest names, is the guess; a rule left to guess takes it.
void RuleListTest::guessesTheFolderEncoding()
{
    QFETCH(QList<QByteArray>, names);
    QFETCH(NameEncoding, guess);
#ifdef Q_OS_WIN
    if (guess == NameEncoding::Iso2022Jp)
        QSKIP("Windows refuses the escape character in names: none is in ISO-2022-JP there");
#endif
    QStringList decoded;
    for (const QByteArray &name : names)
        decoded.append(decodeUtf8KeepingBytes(name));
    // guessEncoding picks one encoding for the whole folder.
    QCOMPARE(guessEncoding(decoded), guess);
    // encodingFits gives one fit per encoding in guessedEncodings, the guess first.
    const std::vector<EncodingFit> fits = encodingFits(decoded);
    QCOMPARE(fits.size(), std::size(guessedEncodings));
    if (guess != NameEncoding::Guess) {
        QCOMPARE(fits.front().encoding, guess);
        // The first fit's sample is the folder's first name as that encoding repairs it.
        QCOMPARE(fits.front().sample, *repairedEncoding(decoded.front(), guess));
    }
    // A Convert rule with its encoding left as constructed.
    ListRule rule;
    rule.kind = ListRuleKind::Convert;
    // repairsEncoding reports that the list holds such a rule.
    QVERIFY(repairsEncoding({rule}));
    // withEncodingGuessed fills in the best fit; where nothing needs repair the rule's encoding
    // ends as Guess.
    QCOMPARE(withEncodingGuessed({rule}, bestFit(fits)).front().encoding, guess);
}

void RuleListTest::portableNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<RulePart>("part");
    QTest::addColumn<QString>("portable");
    // Each character Windows forbids becomes its full-width form.
    QTest::newRow("Windows' characters")
        << u"a\\b:c*d?e\"f<g>h|i.txt"_s << RulePart::Whole << u"a＼b：c＊d？e＂f＜g＞h｜i.txt"_s;
    // Line break and tab each become a blank.
    QTest::newRow("line break and tab")
        << u"line\nbreak\tx.txt"_s << RulePart::Whole << u"line break x.txt"_s;
    // Trailing dots and blanks go together, however they alternate.
    QTest::newRow("blanks and dots at the end") << u"name. . "_s << RulePart::Whole << u"name"_s;
    // On the Name part, the blank before the extension's dot goes.
    QTest::newRow("the name part's end") << u"draft .txt"_s << RulePart::Name << u"draft.txt"_s;
    // Brackets, blanks and kanji are left alone.
    QTest::newRow("nothing to do") << u"写真 (1).jpg"_s << RulePart::Whole << u"写真 (1).jpg"_s;
}

// What other systems refuse or mangle is taken away, and the name is no longer awkward.
void RuleListTest::portableNames()
{
    QFETCH(QString, name);
    QFETCH(RulePart, part);
    QFETCH(QString, portable);
    ListRule rule;
    rule.kind = ListRuleKind::Convert;
    rule.form = ConvertForm::Portable;
    rule.part = part;
    const QString made = RuleList({rule}).apply(name);
    QCOMPARE(made, portable);
    // The result must also pass isAwkwardName.
    QVERIFY(!isAwkwardName(made));
}

void RuleListTest::conversions_data()
{
    QTest::addColumn<ConvertForm>("form");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("converted");
    const auto row = [](const char *title, ConvertForm form, const QString &name,
                        const QString &converted) {
        QTest::newRow(title) << form << name << converted;
    };
    // As a Mac writes names: the sound mark and the accent apart from their letters.
    const QString macKana = u"\u304B\u3099\u304D\u3099\u30D5\u309A.txt"_s; // がぎプ
    // Accents as separate combining marks.
    const QString macLatin = u"Cafe\u0301 Cre\u0300me.txt"_s;
    const QString keptByte = u"caf\xDCE9.txt"_s; // a name whose E9 byte is no UTF-8
    // NFC joins each kana with its sound mark.
    row("nfc: Mac kana", ConvertForm::Nfc, macKana, u"がぎプ.txt"_s);
    row("nfc: Mac accents", ConvertForm::Nfc, macLatin, u"Café Crème.txt"_s);
    // NFC leaves full-width letters and half-width kana as they are.
    row("nfc: widths stay", ConvertForm::Nfc, u"ＡＢ ｶﾞ.txt"_s, u"ＡＢ ｶﾞ.txt"_s);
    // The kept byte passes through unchanged.
    row("nfc: a kept byte stays", ConvertForm::Nfc, keptByte, keptByte);
    // NFKC folds widths and compatibility signs: the circled digit becomes 1 and the bracketed
    // kanji sign (株).
    row("nfkc: widths and signs", ConvertForm::Nfkc, u"ＡＢ１ ｶﾞｲﾄﾞ ①㈱.txt"_s,
        u"AB1 ガイド 1(株).txt"_s);
    row("nfkc: Mac kana", ConvertForm::Nfkc, macKana, u"がぎプ.txt"_s);
    // Characters that would become a slash or a character Windows forbids stay full-width.
    row("nfkc: a slash and Windows' characters stay full-width", ConvertForm::Nfkc,
        u"ＡＢ／ＣＤ：Ｅ？.txt"_s, u"AB／CD：E？.txt"_s);
    // Full-width letters, digits, signs and the ideographic blank become ASCII, and the full-width
    // yen sign becomes ¥.
    row("halfwidth: letters, digits, signs, blanks", ConvertForm::HalfWidth,
        u"ＩＭＧ＿００１　（２）￥.jpg"_s, u"IMG_001 (2)¥.jpg"_s);
    // As with NFKC, the slash and the characters Windows forbids stay full-width.
    row("halfwidth: a slash and Windows' characters stay", ConvertForm::HalfWidth,
        u"ａ／ｂ＼ｃ：＊？＂＜＞｜.txt"_s, u"a／b＼c：＊？＂＜＞｜.txt"_s);
    // Kana of every width stay as they are.
    row("halfwidth: kana stay", ConvertForm::HalfWidth, u"カナ ｶﾅ かな.txt"_s,
        u"カナ ｶﾅ かな.txt"_s);
    // Half-width kana become full-width, each sound mark joined to its kana.
    row("fullwidth-kana: sound marks joined", ConvertForm::FullWidthKana,
        u"ｶﾞｲﾄﾞﾌﾞｯｸ ﾊﾟﾝ ｳﾞｧｲｵﾘﾝ.txt"_s, u"ガイドブック パン ヴァイオリン.txt"_s);
    // Half-width punctuation and the long mark become full-width.
    row("fullwidth-kana: signs", ConvertForm::FullWidthKana, u"ﾃｽﾄ｡｢ｰ｣･.txt"_s,
        u"テスト。「ー」・.txt"_s);
    // A mark with no kana before it, or with one it cannot join, becomes a stand-alone full-width
    // mark.
    row("fullwidth-kana: a mark with nothing to join", ConvertForm::FullWidthKana,
        u"ﾞA ｱﾟ ABC.txt"_s, u"゛A ア゜ ABC.txt"_s);
    // Hiragana become katakana, ゔ and the iteration mark included; kanji and Latin stay.
    row("katakana", ConvertForm::Katakana, u"ひらがな ゔ ゝ 漢字とかな ABC.txt"_s,
        u"ヒラガナ ヴ ヽ 漢字トカナ ABC.txt"_s);
    // The kana change while the separate sound marks stay separate.
    row("katakana: Mac kana", ConvertForm::Katakana, macKana,
        u"\u30AB\u3099\u30AD\u3099\u30D5\u309A.txt"_s);
    // ヶ becomes ゖ; the long mark and ヷ stay.
    row("hiragana", ConvertForm::Hiragana, u"カタカナー ヴ ヶ ヽ ヷ.txt"_s,
        u"かたかなー ゔ ゖ ゝ ヷ.txt"_s);
    // Half-width katakana become hiragana, marks joined.
    row("hiragana: half-width katakana", ConvertForm::Hiragana, u"ﾃﾞｰﾀ ﾊﾟﾝ.txt"_s,
        u"でーた ぱん.txt"_s);
    // Accents are stripped.
    row("ascii: accents", ConvertForm::Ascii, u"Café Crème naïve Ñandú.txt"_s,
        u"Cafe Creme naive Nandu.txt"_s);
    // Combining accents are dropped as well.
    row("ascii: Mac accents", ConvertForm::Ascii, macLatin, u"Cafe Creme.txt"_s);
    // Letters with no accent to strip are spelled out: ß as ss, Æ as AE.
    row("ascii: spelled out", ConvertForm::Ascii, u"Straße Øre Æsir łódź.txt"_s,
        u"Strasse Ore AEsir lodz.txt"_s);
    // The ligature splits into its letters and full-width letters narrow.
    row("ascii: compatibility forms", ConvertForm::Ascii, u"ﬁle ｅｘ.txt"_s, u"file ex.txt"_s);
    // Kana and Greek come through with their marks.
    row("ascii: other scripts keep their marks", ConvertForm::Ascii, macKana + u" Ελληνικά"_s,
        macKana + u" Ελληνικά"_s);
    // The kept byte passes through unchanged.
    row("ascii: a kept byte stays", ConvertForm::Ascii, keptByte, keptByte);
    // Hepburn: digraphs, the doubled consonant (tch before ch), n' before a vowel or y, long
    // vowels once, foreign sounds; half-width katakana and Mac kana; kanji through their
    // readings; Latin stays.
    row("romaji: digraphs", ConvertForm::Romaji, u"しゃしん きょうと ちゃ じゅう.jpg"_s,
        u"shashin kyouto cha juu.jpg"_s);
    // A small tsu doubles the next consonant, as t before ch, and at the end writes nothing.
    row("romaji: doubled", ConvertForm::Romaji, u"きって まっちゃ ざっし あっ.txt"_s,
        u"kitte matcha zasshi a.txt"_s);
    // n takes an apostrophe before a vowel or y; before p it stays n.
    row("romaji: n", ConvertForm::Romaji, u"かんい こんや しんぶん せんぱい.txt"_s,
        u"kan'i kon'ya shinbun senpai.txt"_s);
    // The katakana long mark adds nothing: ラーメン gives ramen.
    row("romaji: katakana, long vowels, foreign sounds", ConvertForm::Romaji,
        u"ラーメン ファイル ティー ヴィーナス チェック.txt"_s,
        u"ramen fairu ti vinasu chekku.txt"_s);
    // Half-width kana and the Mac kana read like full-width ones.
    row("romaji: half-width and Mac kana", ConvertForm::Romaji, u"ﾃﾞｰﾀ "_s + macKana,
        u"deta gagipu.txt"_s);
    // Kanji are read and joined to the kana after them without a blank; Latin and digits keep
    // their case.
    row("romaji: kanji read, Latin and digits stay", ConvertForm::Romaji,
        u"東京タワー IMG_01.JPG"_s, u"toukyoutawa IMG_01.JPG"_s);
    // 々 repeats the reading before it, ヶ is read inside the place name, and the ideographic blank
    // stays.
    row("romaji: okurigana, 々 and ヶ", ConvertForm::Romaji, u"人々の夏休み　霞ヶ関.txt"_s,
        u"hitobitononatsuyasumi　kasumigaseki.txt"_s);
    // Kanji, Mac kana and half-width kana in one name.
    row("romaji: kanji beside Mac and half-width kana", ConvertForm::Romaji,
        u"東京の\u30C6\u3099ータ ｶﾞｲﾄﾞ.txt"_s, u"toukyounodeta gaido.txt"_s);
    // A kanji missing from the dictionary is kept; the rest is still read.
    row("romaji: a kanji the dictionary lacks stays", ConvertForm::Romaji, u"𠮷 写真.txt"_s,
        u"𠮷 shashin.txt"_s);
}

// Each conversion on the whole name, as the rule list applies it.
void RuleListTest::conversions()
{
    QFETCH(ConvertForm, form);
    QFETCH(QString, name);
    QFETCH(QString, converted);
    ListRule rule;
    rule.kind = ListRuleKind::Convert;
    rule.form = form;
    // On the whole name, so the extension is converted as well.
    rule.part = RulePart::Whole;
    QCOMPARE(RuleList({rule}).apply(name), converted);
}
