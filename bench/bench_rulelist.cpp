// Times the preview of a list of five rules (an expression replace with a capture, an insert, a
// number in natural order, title case, tidy) over 100,000 names, beside today's preview of the
// option buttons' rule alone; median of 5 runs each, in memory (the listing is bench_listing's).
//
// Usage: bench_rulelist

#include "workbench/namerules.h"
#include "workbench/rulelist.h"

#include "benchutil.h"

#include <QCoreApplication>

#include <cstdio>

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

RuleList fiveRules()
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
    return RuleList(std::move(rules));
}

QStringList optionRulePreview(const QStringList &names)
{
    return previewNames(names, NameRule::Capital, ExtensionRule::Capital, {});
}

// The option rule's preview, then the rule list over it, as the window will make it.
QStringList listPreview(const QStringList &names)
{
    const QStringList made = optionRulePreview(names);
    const RuleList list = fiveRules();
    const std::vector<qsizetype> counted = countingPositions(names, {}, list.numberOrder());
    QStringList out;
    out.reserve(made.size());
    for (qsizetype i = 0; i < made.size(); ++i)
        out.append(list.apply(made[i], {}, counted[size_t(i)]));
    return out;
}

template<typename Preview> double medianMs(Preview preview, const QStringList &names)
{
    std::vector<double> times;
    for (int run = 0; run < 5; ++run) {
        const qint64 start = nowNs();
        const QStringList made = preview(names);
        times.push_back(msSince(start));
        if (made.size() != names.size())
            qFatal("the preview lost rows");
    }
    return median(times);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList names = namesOf(100'000);
    const double single = medianMs(optionRulePreview, names);
    const double five = medianMs(listPreview, names);
    std::printf("%-8s %-34s %10s\n", "files", "case", "ms");
    std::printf("%-8d %-34s %10.1f\n", 100'000, "option rule alone (baseline)", single);
    std::printf("%-8d %-34s %10.1f\n", 100'000, "option rule and five list rules", five);
    std::printf("ratio %.2fx (target at most 3x); peak %.0f MB\n", five / single, peakMb());
    std::printf("sample: %s -> %s\n", qPrintable(names[1]), qPrintable(listPreview({names[1]})[0]));
    return 0;
}
