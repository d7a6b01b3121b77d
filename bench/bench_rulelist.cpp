// Times the preview of a list of five rules (an expression replace with a capture, an insert, a
// number in natural order, title case, tidy) over 100,000 names, beside today's preview of the
// option buttons' rule alone; median of 5 runs each, the runs taken in turn so that a busy
// machine slows each case alike. In memory (the listing is bench_listing's).
//
// The list's preview is timed twice: in full, as on a new listing (the counting order sorted),
// and again as when only a rule's text changes (the window keeps the counting order). Then each
// rule alone, for what it costs. The preview shares its rows out among the cores: the three
// cases are timed again on one core. Last, each conversion form of the rule list alone.
//
// Usage: bench_rulelist [work-folder [files]]   (all in memory: the folder script/bench passes is
// not used)

#include "workbench/namerules.h"
#include "workbench/rulelist.h"
#include "workbench/rulepreview.h"

#include "benchutil.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <sched.h>
#include <time.h>

using namespace torvane;
using namespace Qt::StringLiterals;
using namespace bench;

namespace {

QStringList namesOf(int count)
{
    QStringList names;
    names.reserve(count);
    for (int i = 0; i < count; ++i) {
        // One name in ten Japanese, with copy marks and blanks for the tidy rule now and then.
        if (i % 10 == 0)
            names.append(u"写真 %1 - コピー.JPG"_s.arg(i));
        else
            names.append(u"img_%1  (%2).jpg"_s.arg(i).arg(i % 3));
    }
    return names;
}

std::vector<ListRule> fiveRules()
{
    std::vector<ListRule> rules(5);
    rules[0].find = u"img_(\\d+)"_s;
    rules[0].replacement = u"photo-$1"_s;
    rules[0].regex = true;
    rules[0].caseSensitive = false;
    rules[1].kind = ListRuleKind::Tidy;
    rules[2].kind = ListRuleKind::Case;
    rules[2].style = CaseStyle::Title;
    rules[3].kind = ListRuleKind::Insert;
    rules[3].text = u"_"_s;
    rules[3].position = 0;
    rules[3].fromEnd = true;
    rules[4].kind = ListRuleKind::Number;
    rules[4].place = NumberPlace::After;
    rules[4].order = NumberOrder::Natural;
    rules[4].width = 6;
    return rules;
}

const QString folder = u"/tmp/写真"_s;

QList<PreviewRow> optionRulePreview(const QStringList &names)
{
    return previewRows(names, NameRule::Capital, ExtensionRule::Capital, {});
}

// The preview as the window makes it for a new listing: the list made ready, what it knows of the
// files, the counting order, then the rows.
QList<PreviewRow> fullPreview(const QStringList &names, const std::vector<ListRule> &rules)
{
    const RuleList list(rules);
    const std::vector<RuleFile> files = ruleFiles(folder, names, readsFileDetails(rules));
    const std::vector<qsizetype> positions = countingPositions(names, files, list.numberOrder());
    return previewRows(names, NameRule::Capital, ExtensionRule::Capital, {}, list, files,
                       positions);
}

// The same after a change to a rule's text: the list made ready again, the files and the counting
// order kept.
QList<PreviewRow> rePreview(const QStringList &names, const std::vector<ListRule> &rules,
                            const std::vector<RuleFile> &files,
                            const std::vector<qsizetype> &positions)
{
    const RuleList list(rules);
    return previewRows(names, NameRule::Capital, ExtensionRule::Capital, {}, list, files,
                       positions);
}

using Preview = std::function<QList<PreviewRow>()>;

// The process's processor time, all threads: on a machine busy with other work it tells more than
// the clock on the wall.
double cpuMs()
{
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

struct Times
{
    std::vector<double> wall;
    std::vector<double> cpu;
};

// The median of 5 runs of each preview, taken in turn after one run of each that is not timed (the
// heap grows to its size in the first runs).
Times medianMs(const std::vector<Preview> &previews, qsizetype rows)
{
    for (const Preview &preview : previews)
        preview();
    std::vector<std::vector<double>> wall(previews.size());
    std::vector<std::vector<double>> cpu(previews.size());
    for (int run = 0; run < 5; ++run) {
        for (size_t i = 0; i < previews.size(); ++i) {
            const double startCpu = cpuMs();
            const qint64 start = nowNs();
            const QList<PreviewRow> made = previews[i]();
            wall[i].push_back(msSince(start));
            cpu[i].push_back(cpuMs() - startCpu);
            if (made.size() != rows)
                qFatal("the preview lost rows");
        }
    }
    Times medians;
    for (size_t i = 0; i < previews.size(); ++i) {
        medians.wall.push_back(median(wall[i]));
        medians.cpu.push_back(median(cpu[i]));
    }
    return medians;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int count = argc > 2 ? std::max(2, QString::fromLocal8Bit(argv[2]).toInt()) : 100'000;
    const QStringList names = namesOf(count);
    const std::vector<ListRule> rules = fiveRules();
    const std::vector<RuleFile> files = ruleFiles(folder, names, readsFileDetails(rules));
    const std::vector<qsizetype> positions =
        countingPositions(names, files, RuleList(rules).numberOrder());

    const std::vector<Preview> cases{[&] { return optionRulePreview(names); },
                                     [&] { return fullPreview(names, rules); },
                                     [&] {
                                         return rePreview(names, rules, files, positions);
                                     }};
    const char *const caseNames[] = {"option rule alone (baseline)",
                                     "five list rules, counting order sorted",
                                     "five list rules, counting order kept"};
    const auto print = [&](const Times &ms) {
        for (size_t i = 0; i < ms.wall.size(); ++i)
            std::printf("%-8d %-40s %8.1f %6.2fx %8.1f %6.2fx\n", count, caseNames[i], ms.wall[i],
                        ms.wall[i] / ms.wall[0], ms.cpu[i], ms.cpu[i] / ms.cpu[0]);
    };
    const int coreCount = QThread::idealThreadCount();
    std::printf("%d cores; target at most 3x\n", coreCount);
    std::printf("%-8s %-40s %8s %7s %8s %7s\n", "files", "case", "ms", "ratio", "cpu ms", "ratio");
    const Times cores = medianMs(cases, names.size());
    print(cores);
    std::printf("peak %.0f MB\n", peakMb());

    // The same on one core, and there each rule alone over the option rule's names (the counting
    // order kept), and the sort alone.
    cpu_set_t all;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    const bool pinned = coreCount > 1 && sched_getaffinity(0, sizeof all, &all) == 0 &&
                        sched_setaffinity(0, sizeof one, &one) == 0;
    if (pinned) {
        std::printf("on one core:\n");
        const Times core = medianMs(cases, names.size());
        print(core);
        // Beside the previews made on two cores the baseline can come out slower than alone
        // (the heap as they leave it): their ratios to the baseline made on one core as well.
        std::printf("the %d cores' previews against this baseline: sorted %.2fx, kept %.2fx\n",
                    coreCount, cores.wall[1] / core.wall[0], cores.wall[2] / core.wall[0]);
    }
    const char *const ruleNames[] = {"expression replace", "tidy", "title case", "insert",
                                     "number"};
    std::vector<Preview> alone{[&] {
        return optionRulePreview(names);
    }};
    for (size_t i = 0; i < rules.size(); ++i)
        alone.push_back([&, i] { return rePreview(names, {rules[i]}, files, positions); });
    alone.push_back([&] {
        const std::vector<qsizetype> sorted = countingPositions(names, files, NumberOrder::Natural);
        return QList<PreviewRow>(qsizetype(sorted.size()));
    });
    const Times each = medianMs(alone, names.size());
    std::printf("each rule alone, one core (the baseline again %.1f ms, cpu %.1f ms):\n",
                each.wall[0], each.cpu[0]);
    for (size_t i = 0; i < rules.size(); ++i)
        std::printf("  %-40s %8.1f ms, %6.1f over the baseline; cpu %6.1f over\n", ruleNames[i],
                    each.wall[i + 1], each.wall[i + 1] - each.wall[0],
                    each.cpu[i + 1] - each.cpu[0]);
    std::printf("  %-40s %8.1f ms, cpu %.1f ms\n", "counting order, natural (sort alone)",
                each.wall.back(), each.cpu.back());
    if (pinned)
        sched_setaffinity(0, sizeof all, &all);

    // Each conversion form as the one rule of the list, on every core as in the window; target
    // at most 2x the option rule's preview.
    std::vector<Preview> conversions{[&] {
        return optionRulePreview(names);
    }};
    for (size_t form = 1; form < convertFormWords.size(); ++form) {
        ListRule rule;
        rule.kind = ListRuleKind::Convert;
        rule.form = ConvertForm(form);
        conversions.push_back([&, rule] { return rePreview(names, {rule}, files, positions); });
    }
    const Times converted = medianMs(conversions, names.size());
    std::printf("each conversion alone (the baseline again %.1f ms); target at most 2x:\n",
                converted.wall[0]);
    for (size_t form = 1; form < convertFormWords.size(); ++form)
        std::printf("  %-40s %8.1f ms %6.2fx\n", qPrintable(convertFormWords[form].toString()),
                    converted.wall[form], converted.wall[form] / converted.wall[0]);

    // Romaji where every name is a different run of kanji words: the dictionary parses each one
    // (in the names above one word recurs, read once a thread).
    const QStringList words{u"東京"_s,   u"大阪"_s,   u"写真"_s,   u"旅行"_s,   u"学校"_s,
                            u"日本語"_s, u"名前"_s,   u"会議"_s,   u"資料"_s,   u"報告書"_s,
                            u"花火"_s,   u"夏休み"_s, u"京都"_s,   u"家族"_s,   u"運動会"_s,
                            u"温泉"_s,   u"神社"_s,   u"山登り"_s, u"誕生日"_s, u"結婚式"_s};
    QStringList kanjiNames;
    kanjiNames.reserve(names.size());
    for (qsizetype i = 0; i < names.size(); ++i)
        kanjiNames += words.at(i % 20) + u"の"_s + words.at(i / 20 % 20) + words.at(i / 400 % 20) +
                      words.at(i / 8000 % 20) + u" "_s + QString::number(i) + u".jpg"_s;
    ListRule romaji;
    romaji.kind = ListRuleKind::Convert;
    romaji.form = ConvertForm::Romaji;
    const Times kanji = medianMs({[&] { return optionRulePreview(kanjiNames); },
                                  [&] {
                                      return rePreview(kanjiNames, {romaji}, files, positions);
                                  }},
                                 kanjiNames.size());
    std::printf("romaji, every name a different run of kanji words: %.1f ms, %.2fx its baseline "
                "(%.1f ms)\n",
                kanji.wall[1], kanji.wall[1] / kanji.wall[0], kanji.wall[0]);

    const QList<PreviewRow> sample = fullPreview({names[0], names[1]}, rules);
    std::printf("sample: %s -> %s, %s -> %s\n", qPrintable(names[0]), qPrintable(sample[0].newName),
                qPrintable(names[1]), qPrintable(sample[1].newName));
    return 0;
}
