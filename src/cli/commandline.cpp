/*
 * Turns a list of command-line arguments into a CommandLine: a command, its flags, an ordered list
 * of rename rules, a folder and, for link repair, the pages to fix. Arguments are read left to
 * right. Modifier options (--ext, --whole, --regex, --ignore-case, --first, --from) are held as
 * pending state, taken by the next rule, then cleared; any modifier still pending at the end is an
 * error, as are unknown options and missing values. Number settings are gathered over the whole
 * line and applied last to a single counter rule. The other functions load presets, build preview
 * rows for a folder's names, and give the help text.
 */
#include "commandline.h"

#include "workbench/rulepreview.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>
#include <climits>

using namespace Qt::StringLiterals;

namespace torvane {

namespace {

// The word "first" maps to Capital. Any other unknown word gives nullopt, which the caller reports
// as an error.
std::optional<CaseStyle> caseStyle(const QString &word)
{
    if (word == u"upper")
        return CaseStyle::Upper;
    if (word == u"lower")
        return CaseStyle::Lower;
    if (word == u"first")
        return CaseStyle::Capital;
    return std::nullopt;
}

// Any word outside these five gives nullopt, which the caller turns into an error that lists them.
std::optional<NumberOrder> numberOrder(const QString &word)
{
    if (word == u"listing")
        return NumberOrder::Listing;
    if (word == u"natural")
        return NumberOrder::Natural;
    if (word == u"modified")
        return NumberOrder::Modified;
    if (word == u"size")
        return NumberOrder::Size;
    if (word == u"taken")
        return NumberOrder::Taken;
    return std::nullopt;
}

// Fails on text that is not a whole number or that lies outside int range: "-3" gives -3, while
// "3x" and "" give nullopt.
std::optional<int> integer(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// The options that take values, and how many.
int valueCount(const QString &option)
{
    // The options listed here consume the argument or arguments that follow them. Every other
    // option, including --ext, --whole and --number, counts as zero.
    static const QStringList one{u"--type"_s,         u"--case-name"_s,   u"--case-ext"_s,
                                 u"--new-ext"_s,      u"--prefix"_s,      u"--template"_s,
                                 u"--number-start"_s, u"--number-step"_s, u"--number-width"_s,
                                 u"--order"_s,        u"--preset"_s,      u"--convert"_s,
                                 u"--from"_s};
    static const QStringList two{u"--replace"_s, u"--insert"_s, u"--remove"_s};
    if (one.contains(option))
        return 1;
    if (two.contains(option))
        return 2;
    return 0;
}

// Makes a rule of the given kind and part, with every other field left at its default.
ListRule rule(ListRuleKind kind, RulePart part)
{
    ListRule made;
    made.kind = kind;
    made.part = part;
    return made;
}

} // namespace

// Any name containing '/' is read as a file even if no such file exists. A plain word is read as a
// file only when a file of that name exists in the current folder; otherwise it is loaded as a
// stored preset.
PresetRead loadPreset(const QString &nameOrFile)
{
    // A name with a folder in it, or one of an existing file, is a file; else a kept preset.
    const QFileInfo file(nameOrFile);
    if (nameOrFile.contains(u'/') || file.isFile())
        return PresetStore::importFrom(nameOrFile);
    return PresetStore().load(nameOrFile);
}

// Returns either the parsed line with an empty reason, or no line and a translated reason why the
// arguments were refused. presets resolves each --preset value.
CommandLineRead readCommandLine(const QStringList &arguments, const PresetSource &presets)
{
    const auto fail = [](const QString &why) {
        return CommandLineRead{std::nullopt, why};
    };
    if (arguments.isEmpty())
        return fail(QCoreApplication::translate(
            "CommandLine", "コマンドがありません（preview、run、undo、repair-links）"));
    CommandLine line;
    const QString &command = arguments.first();
    // Help as the command returns at once with no error; later arguments are not read.
    if (command == u"--help" || command == u"-h" || command == u"help")
        return {line, {}};
    if (command == u"preview")
        line.command = CliCommand::Preview;
    else if (command == u"run")
        line.command = CliCommand::Run;
    else if (command == u"undo")
        line.command = CliCommand::Undo;
    else if (command == u"repair-links")
        line.command = CliCommand::RepairLinks;
    else
        return fail(
            QCoreApplication::translate(
                "CommandLine", "知らないコマンドです: %1（preview、run、undo、repair-links）")
                .arg(command));
    // Undo and link repair take what the log holds: no rule, type or log choice.
    const bool fromLog =
        line.command == CliCommand::Undo || line.command == CliCommand::RepairLinks;

    // What stands before the next rule: its part, and how a --replace matches.
    RulePart part = RulePart::Name;
    bool partGiven = false;
    QString partOption;
    bool regex = false, ignoreCase = false, firstOnly = false;
    QString replaceOption;
    std::optional<int> start, step, width;
    std::optional<NumberOrder> order;
    NameEncoding from = NameEncoding::Guess; // Guess: no --from before the next rule
    QStringList folders;
    // After "--", every remaining argument is a folder, even one that starts with '-'.
    bool optionsEnd = false;

    // The loop starts at 1 because argument 0 is the command.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &arg = arguments[i];
        // A lone "-" counts as a folder, not an option.
        if (optionsEnd || !arg.startsWith(u'-') || arg == u"-") {
            folders.append(arg);
            continue;
        }
        if (arg == u"--") {
            optionsEnd = true;
            continue;
        }
        const int wants = valueCount(arg);
        // Checks that enough values follow. For ["run", "--prefix"], i = 1 and wants = 1, so 2 >=
        // 2 and the line fails.
        if (i + wants >= arguments.size())
            return fail(QCoreApplication::translate("CommandLine", "%1 には値が %2 つ要ります")
                            .arg(arg)
                            .arg(wants));
        const QString value = wants > 0 ? arguments[i + 1] : QString();
        const QString second = wants > 1 ? arguments[i + 2] : QString();
        // Skips past the values just taken, so they are never read as options or folders.
        i += wants;

        // --help anywhere ends the parse at once, ignoring anything after it.
        if (arg == u"--help" || arg == u"-h") {
            line.command = CliCommand::Help;
            return {line, {}};
        }
        // --json is the only option undo and repair-links accept, because it is handled before the
        // check below.
        if (arg == u"--json") {
            line.json = true;
            continue;
        }
        // For undo and repair-links, every other option fails here, unknown ones included.
        if (fromLog)
            return fail(QCoreApplication::translate("CommandLine", "%1 には %2 を付けられません")
                            .arg(command, arg));
        if (arg == u"--no-log") {
            line.log = false;
            continue;
        }
        if (arg == u"--type") {
            // Refuses an empty type and any type containing a path separator.
            if (value.isEmpty() || value.contains(u'/') || value.contains(u'\\'))
                return fail(
                    QCoreApplication::translate("CommandLine", "--type に使えない種類です: %1")
                        .arg(value));
            line.type = value;
            continue;
        }
        // Sets the part for the next rule only; a second --ext or --whole before a rule overwrites
        // the first.
        if (arg == u"--ext" || arg == u"--whole") {
            part = arg == u"--ext" ? RulePart::Extension : RulePart::Whole;
            partGiven = true;
            partOption = arg;
            continue;
        }
        // replaceOption keeps the last such flag, so the errors below can name it.
        if (arg == u"--regex" || arg == u"--ignore-case" || arg == u"--first") {
            (arg == u"--regex" ? regex : arg == u"--ignore-case" ? ignoreCase : firstOnly) = true;
            replaceOption = arg;
            continue;
        }
        if (arg == u"--number-start" || arg == u"--number-step" || arg == u"--number-width") {
            const std::optional<int> n = integer(value);
            // Width must lie between 0 and 20. Start and step accept any int, including negative
            // ones.
            if (!n || (arg == u"--number-width" && (*n < 0 || *n > 20)))
                return fail(QCoreApplication::translate("CommandLine", "%1 に使えない数です: %2")
                                .arg(arg, value));
            (arg == u"--number-start" ? start : arg == u"--number-step" ? step : width) = n;
            continue;
        }
        if (arg == u"--from") {
            // An unknown word maps to Guess, and Guess is never accepted as an explicit choice.
            from = nameEncodingFromWord(value).value_or(NameEncoding::Guess);
            if (from == NameEncoding::Guess)
                return fail(QCoreApplication::translate(
                                "CommandLine", "--from に使えない文字コードです: %1（cp932、"
                                               "euc-jp、iso-2022-jp、latin1、utf8-twice）")
                                .arg(value));
            continue;
        }
        if (arg == u"--order") {
            order = numberOrder(value);
            if (!order)
                return fail(
                    QCoreApplication::translate(
                        "CommandLine",
                        "--order に使えない順です: %1（listing、natural、modified、size、taken）")
                        .arg(value));
            continue;
        }

        // A rule. --ext and --whole stand before the rules that act on a part of the name of
        // the user's choosing; --regex, --ignore-case and --first before a --replace.
        const bool takesPart = arg == u"--number" || arg == u"--replace" || arg == u"--insert" ||
                               arg == u"--remove" || arg == u"--template" || arg == u"--convert";
        // Options with values that were already handled above have continued before this point.
        // What remains as a rule is the case options, --new-ext, --prefix, --template, --preset,
        // --convert, --replace, --insert, --remove, --number and --drop-first.
        const bool isRule =
            takesPart || valueCount(arg) > 0 || arg == u"--drop-first" || arg == u"--number";
        if (!isRule)
            return fail(
                QCoreApplication::translate("CommandLine", "知らないオプションです: %1").arg(arg));
        // "--ext --prefix x" fails here, because --prefix always acts on the name.
        if (partGiven && !takesPart)
            return fail(QCoreApplication::translate("CommandLine", "%1 は %2 には付けられません")
                            .arg(partOption, arg));
        // "--regex --prefix x" fails here: the matching flags wait for a --replace.
        if (!replaceOption.isEmpty() && arg != u"--replace")
            return fail(QCoreApplication::translate("CommandLine", "%1 は --replace の前に置きます")
                            .arg(replaceOption));
        if (from != NameEncoding::Guess && arg != u"--convert")
            return fail(
                QCoreApplication::translate("CommandLine", "--from は --convert の前に置きます"));
        // The chosen part is consumed here and reset, so --ext and --whole apply to one rule only.
        const RulePart chosen = part;
        part = RulePart::Name;
        partGiven = false;

        if (arg == u"--case-name" || arg == u"--case-ext") {
            const std::optional<CaseStyle> style = caseStyle(value);
            if (!style)
                return fail(QCoreApplication::translate(
                                "CommandLine", "%1 に使えない書き方です: %2（upper、lower、first）")
                                .arg(arg, value));
            // The two case options fix their own part, so any chosen part is not used here.
            ListRule made = rule(ListRuleKind::Case,
                                 arg == u"--case-name" ? RulePart::Name : RulePart::Extension);
            made.style = *style;
            line.rules.push_back(made);
        } else if (arg == u"--number") {
            // The running number as the option rule writes it, in place of the part.
            ListRule made = rule(ListRuleKind::Number, chosen);
            made.place = NumberPlace::Replace;
            line.rules.push_back(made);
        } else if (arg == u"--new-ext") {
            // The whole extension replaced; a name without one gets it with its dot. An empty
            // one leaves the dot, as the option rule does.
            if (value.isEmpty()) {
                ListRule made = rule(ListRuleKind::Template, RulePart::Whole);
                made.text = u"{name}."_s;
                line.rules.push_back(made);
            } else {
                ListRule cut = rule(ListRuleKind::Remove, RulePart::Extension);
                // Removing INT_MAX characters clears the whole extension, and the Insert rule
                // after it then writes the new extension.
                cut.count = INT_MAX;
                line.rules.push_back(cut);
                ListRule made = rule(ListRuleKind::Insert, RulePart::Extension);
                made.text = value;
                line.rules.push_back(made);
            }
        } else if (arg == u"--prefix") {
            ListRule made = rule(ListRuleKind::Insert, RulePart::Name);
            made.text = value;
            line.rules.push_back(made);
        } else if (arg == u"--drop-first") {
            // The first character of the whole name, as the option rule takes it.
            ListRule made = rule(ListRuleKind::Remove, RulePart::Whole);
            made.count = 1;
            line.rules.push_back(made);
        } else if (arg == u"--replace") {
            ListRule made = rule(ListRuleKind::Replace, chosen);
            made.find = value;
            made.replacement = second;
            made.regex = regex;
            made.caseSensitive = !ignoreCase;
            made.firstOnly = firstOnly;
            // The flags are cleared after use, so a later --replace starts from plain,
            // case-sensitive, every-match settings.
            regex = ignoreCase = firstOnly = false;
            replaceOption.clear();
            // Validates the single rule by building a one-rule list from it. errorOffset counts
            // from 0, so 1 is added for the message.
            const RuleList check({made});
            if (check.invalidRule() >= 0)
                return fail(
                    QCoreApplication::translate(
                        "CommandLine", "--replace の正規表現が使えません（%1 文字目）: %2: %3")
                        .arg(check.errorOffset() + 1)
                        .arg(value, check.error()));
            line.rules.push_back(made);
        } else if (arg == u"--insert" || arg == u"--remove") {
            // A position below 0 counts back from the end.
            const std::optional<int> position = integer(value);
            const std::optional<int> count = integer(second);
            // Only --remove needs its second value to be a count, and that count must not be
            // negative; for --insert the second value is text.
            if (!position || (arg == u"--remove" && (!count || *count < 0)))
                return fail(QCoreApplication::translate("CommandLine", "%1 に使えない数です: %2 %3")
                                .arg(arg, value, second));
            ListRule made =
                rule(arg == u"--insert" ? ListRuleKind::Insert : ListRuleKind::Remove, chosen);
            // "--insert -2 x" gives position 2 counted from the end; "--remove 3 2" removes 2
            // characters starting at position 3.
            made.position = *position < 0 ? -*position : *position;
            made.fromEnd = *position < 0;
            if (arg == u"--insert")
                made.text = second;
            else
                made.count = *count;
            line.rules.push_back(made);
        } else if (arg == u"--convert") {
            const auto word = std::find(convertFormWords.cbegin(), convertFormWords.cend(), value);
            if (word == convertFormWords.cend()) {
                QStringList words;
                for (const QStringView w : convertFormWords)
                    words.append(w.toString());
                return fail(QCoreApplication::translate("CommandLine",
                                                        "--convert に使えない変換です: %1（%2）")
                                .arg(value, words.join(u"、"_s)));
            }
            ListRule made = rule(ListRuleKind::Convert, chosen);
            // The word's index becomes the ConvertForm value, so convertFormWords must list the
            // words in the enum's order.
            made.form = ConvertForm(word - convertFormWords.cbegin());
            // A pending --from is only allowed for fix-encoding; the check at 800 has already
            // ensured it stands directly before a --convert.
            if (made.form != ConvertForm::FixEncoding && from != NameEncoding::Guess)
                return fail(QCoreApplication::translate(
                    "CommandLine", "--from は --convert fix-encoding の前に置きます"));
            // Takes the pending encoding, which is Guess when no --from was given, and clears it
            // for later rules.
            made.encoding = std::exchange(from, NameEncoding::Guess);
            line.rules.push_back(made);
        } else if (arg == u"--template") {
            ListRule made = rule(ListRuleKind::Template, chosen);
            made.text = value;
            line.rules.push_back(made);
        } else if (arg == u"--preset") {
            const PresetRead preset = presets(value);
            if (!preset.ok())
                return fail(
                    QCoreApplication::translate("CommandLine", "プリセットを読めません: %1%2")
                        .arg(value,
                             preset.problem.isEmpty() ? QString() : u": "_s + preset.problem));
            // The preset's rules are inserted at this point, keeping their order among the rules
            // around them.
            line.rules.insert(line.rules.end(), preset.rules.begin(), preset.rules.end());
        }
    }
    if (partGiven)
        return fail(QCoreApplication::translate("CommandLine", "%1 の後にルールがありません")
                        .arg(partOption));
    if (!replaceOption.isEmpty())
        return fail(QCoreApplication::translate("CommandLine", "%1 の後に --replace がありません")
                        .arg(replaceOption));
    if (from != NameEncoding::Guess)
        return fail(
            QCoreApplication::translate("CommandLine", "--from の後に --convert がありません"));
    if (folders.isEmpty())
        return fail(QCoreApplication::translate("CommandLine", "フォルダーがありません"));
    // For repair-links the first folder is the folder and the rest are pages; every other command
    // takes exactly one folder.
    if (line.command == CliCommand::RepairLinks) {
        line.pages = folders.mid(1);
        if (line.pages.isEmpty())
            return fail(QCoreApplication::translate("CommandLine", "修正するページがありません"));
    } else if (folders.size() != 1) {
        return fail(QCoreApplication::translate("CommandLine", "フォルダーは一つだけです: %1")
                        .arg(folders.join(u' ')));
    }
    line.folder = folders.first();

    // The one counter: the list's first Number rule, or one that writes nothing but sets what
    // {n} writes.
    if (start || step || width || order) {
        // The number options go to the first enabled Number rule, whether it came from --number or
        // from a preset.
        auto number = std::find_if(line.rules.begin(), line.rules.end(), [](const ListRule &r) {
            return r.enabled && r.kind == ListRuleKind::Number;
        });
        if (number == line.rules.end()) {
            ListRule counter = rule(ListRuleKind::Number, RulePart::Whole);
            counter.place = NumberPlace::Token;
            // Token on a name without "{n}" leaves it as it is; at the end, after every
            // template has written its count.
            line.rules.push_back(counter);
            number = line.rules.end() - 1;
        }
        // value_or keeps the rule's own value wherever no option was given: "--number-start 10"
        // changes only the start.
        number->start = start.value_or(number->start);
        number->step = step.value_or(number->step);
        number->width = width.value_or(number->width);
        number->order = order.value_or(number->order);
    }
    return {line, {}};
}

// When the rules repair name encoding, the encoding is guessed from all the names and filled into
// those rules. File details and tags are read only when the rules need them, and the counting
// positions follow the list's number order.
QList<PreviewRow> ruleRows(const QString &folder, const QStringList &names,
                           const std::vector<ListRule> &rules)
{
    // Of the option rules only the ones no button chooses keep names as they are.
    const RuleList list(repairsEncoding(rules) ? withEncodingGuessed(rules, guessEncoding(names))
                                               : rules);
    std::vector<RuleFile> files = ruleFiles(folder, names, readsFileDetails(rules));
    readTags(folder, names, mediaKindsRead(rules), files);
    return previewRows(names, NameRule::ExtensionUpper, ExtensionRule::Upper, {}, list, files,
                       countingPositions(names, files, list.numberOrder()));
}

// The whole help text is a single translatable string in the CommandLine context.
QString usageText()
{
    return QCoreApplication::translate(
        "CommandLine",
        "使い方:\n"
        "  torvane-cli preview [ルール] フォルダー   "
        "新しい名前と、実行で変えない行を理由とともに示します\n"
        "  torvane-cli run [ルール] フォルダー       名前を変えます（--no-log でログなし）\n"
        "  torvane-cli undo フォルダー               最後の RenameLog の名前の変更を戻します\n"
        "  torvane-cli repair-links フォルダー ページ...\n"
        "                                            最後の RenameLog でページのリンクを直します\n"
        "                                            （元のページは ページ名BKR に残します）\n"
        "\n"
        "ルール（書いた順に）:\n"
        "  --type 種類            この種類のファイルだけ（既定: すべてのファイル）\n"
        "  --case-name upper|lower|first   名前の部分を大文字・小文字・先頭だけ大文字に\n"
        "  --case-ext upper|lower|first    拡張子を同じように\n"
        "  --number               連番（既定 5 桁）\n"
        "  --new-ext 拡張子       拡張子を置き換え\n"
        "  --prefix 文字          名前の前に付ける\n"
        "  --drop-first           最初の 1 文字を削る\n"
        "  [--regex] [--ignore-case] [--first] --replace 検索 置換\n"
        "  --insert 位置 文字     位置（負の数は末尾から）に文字を入れる\n"
        "  --remove 位置 文字数   位置から文字数ぶん削る\n"
        "  --template 文字        {name} {ext} {n} {folder} {modified:形式}\n"
        "                         写真: {taken:形式}（なければ更新日時） {camera} {make} {lens}\n"
        "                         音楽: {title} {artist} {album} {track} {disc} {year}\n"
        "  --number-start N  --number-step N  --number-width N\n"
        "  --order listing|natural|modified|size|taken   連番を数える順\n"
        "  [--from 文字コード] --convert fix-encoding\n"
        "                         ほかの文字コード (cp932、euc-jp、iso-2022-jp、latin1、\n"
        "                         utf8-twice) で付いた名前を直す（既定: フォルダーから推測）\n"
        "  --convert portable     改行やタブを空白に、Windows で使えない文字を全角にし、\n"
        "                         末尾の空白と「.」を削る\n"
        "  --convert nfc|nfkc     Unicode の正規化（Mac から来た分解された名前をまとめる）\n"
        "  --convert halfwidth    全角の英数字・記号・空白を半角に\n"
        "  --convert fullwidth-kana   半角カナを全角に（濁点・半濁点はまとめて）\n"
        "  --convert katakana|hiragana   ひらがなをカタカナに / カタカナをひらがなに\n"
        "  --convert ascii        ラテン文字のアクセントを外す（é → e、ß → ss）\n"
        "  --convert romaji       かなと漢字をヘボン式のローマ字に（しゃしん → "
        "shashin、東京 → toukyou）\n"
        "  --preset 名前かファイル   プリセットのルール\n"
        "  --ext / --whole        次のルールを拡張子 / 名前全体に\n"
        "\n"
        "  --json                 行ごとの結果を一つの JSON で\n"
        "\n"
        "run、undo、repair-links は Ctrl+C で止まります（済んだ分はログに残り、undo "
        "で戻せます）。\n"
        "\n"
        "終了コード: 0 すべて済んだ、1 変えなかった・変えられなかった行かページがある\n"
        "（Ctrl+C で止めたときも）、\n"
        "2 使い方か入力の誤り（何も変えていません）\n");
}

} // namespace torvane
