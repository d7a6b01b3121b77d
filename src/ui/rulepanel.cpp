/*
 * RulePanel keeps m_rules as a vector that runs in parallel with the items of m_items, and uses
 * one shared form of fields to edit the chosen rule. showRule fills the fields from that rule
 * while m_showing is set, so the fields' own change signals do not write anything back. takeFields
 * copies the fields into the rule and refreshes its list item. changed then emits rulesChanged at
 * once, or 150 ms after the last keystroke when the change came from typing. m_problemRule marks
 * one rule in red, with its reason shown below the form.
 */
#include "rulepanel.h"

#include "messages.h"
#include "platform/textcodec.h"
#include "readings/kanjireadings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace torvane {

namespace {

// Sets the object name and the accessible name, then returns the same pointer, so a control can be
// created and named in one expression.
template<typename Control>
Control *named(Control *control, const QString &name, const QString &text)
{
    control->setObjectName(name);
    control->setAccessibleName(text);
    return control;
}

QSpinBox *spinBox(int minimum, int maximum)
{
    auto *box = new QSpinBox;
    box->setRange(minimum, maximum);
    return box;
}

} // namespace

RulePanel::RulePanel(QWidget *parent) : QGroupBox(tr("ルール一覧"), parent)
{
    setObjectName(u"RulePanel"_s);
    auto *layout = new QVBoxLayout(this);

    m_items = named(new QListWidget, u"RuleItems"_s, tr("ルール"));
    m_items->setToolTip(tr("上から順に、ボタンで選んだ変更の後に当てはめます"));
    layout->addWidget(m_items, 1);

    auto *buttons = new QHBoxLayout;
    m_kind = named(new QComboBox, u"RuleKind"_s, tr("追加するルールの種類"));
    // addRule casts the chosen index of this box to ListRuleKind, so these captions have to stay
    // in that enum's order.
    m_kind->addItems({tr("置換"), tr("挿入"), tr("削除"), tr("大文字と小文字"), tr("空白の整理"),
                      tr("テンプレート"), tr("連番"), tr("変換")});
    m_add = named(new QPushButton(tr("追加")), u"RuleAdd"_s, tr("ルールを追加"));
    m_remove = named(new QPushButton(tr("外す")), u"RuleRemove"_s, tr("ルールを外す"));
    m_up = named(new QPushButton(u"↑"_s), u"RuleUp"_s, tr("ルールを上へ"));
    m_down = named(new QPushButton(u"↓"_s), u"RuleDown"_s, tr("ルールを下へ"));
    for (QPushButton *arrow : {m_up, m_down}) {
        arrow->setToolTip(arrow->accessibleName());
        // Each arrow button is as wide as two arrows plus 12 pixels.
        arrow->setMaximumWidth(arrow->fontMetrics().horizontalAdvance(u"↑↑"_s) + 12);
    }
    buttons->addWidget(m_kind, 1);
    for (QPushButton *button : {m_add, m_remove, m_up, m_down})
        buttons->addWidget(button);
    layout->addLayout(buttons);

    buildFields();
    layout->addLayout(m_form);
    m_problem = named(new QLabel, u"RuleProblem"_s, tr("ルールの問題"));
    m_problem->setWordWrap(true);
    m_problem->setStyleSheet(u"color: #c00000"_s);
    m_problem->hide();
    layout->addWidget(m_problem);

    // Typing waits for a pause: at 100,000 files a preview takes a good part of a keystroke.
    m_typing = new QTimer(this);
    m_typing->setSingleShot(true);
    m_typing->setInterval(150);
    connect(m_typing, &QTimer::timeout, this, &RulePanel::rulesChanged);

    connect(m_add, &QPushButton::clicked, this, &RulePanel::addRule);
    connect(m_remove, &QPushButton::clicked, this, &RulePanel::removeRule);
    connect(m_up, &QPushButton::clicked, this, [this] { moveRule(-1); });
    connect(m_down, &QPushButton::clicked, this, [this] { moveRule(1); });
    connect(m_items, &QListWidget::currentRowChanged, this, &RulePanel::showRule);
    connect(m_items, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
        const int row = m_items->row(item);
        // itemChanged fires for any change to an item, including the changes refreshItem makes
        // while m_showing is set. Only a real flip of the check box on a known row counts as an
        // edit.
        if (m_showing || row < 0 || size_t(row) >= m_rules.size())
            return;
        const bool enabled = item->checkState() == Qt::Checked;
        if (m_rules[size_t(row)].enabled == enabled)
            return;
        m_rules[size_t(row)].enabled = enabled;
        // Turning a rule on or off emits at once, without the typing delay.
        changed(false);
    });
    // With no row chosen, this disables the row buttons and hides every field.
    showRule();
}

void RulePanel::buildFields()
{
    m_form = new QFormLayout;
    m_form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    // A field with an empty caption spans the whole row, because each check box carries its own
    // caption.
    const auto row = [this](const QString &caption, QWidget *field) {
        if (caption.isEmpty())
            m_form->addRow(field);
        else
            m_form->addRow(caption, field);
    };
    m_part = named(new QComboBox, u"RulePart"_s, tr("対象"));
    // The indexes of this box and of the boxes below are cast straight to RulePart, CaseStyle,
    // NumberPlace, NumberOrder and NameEncoding, so each list follows its enum's order.
    m_part->addItems({tr("ファイルネーム"), tr("拡張子"), tr("名前全体")});
    row(m_part->accessibleName(), m_part);
    m_find = named(new QLineEdit, u"RuleFind"_s, tr("検索"));
    row(m_find->accessibleName(), m_find);
    m_replacement = named(new QLineEdit, u"RuleReplacement"_s, tr("置換後"));
    m_replacement->setToolTip(
        tr("正規表現では $1..$9 と ${名前} が見つけた部分、$$ が $ になります"));
    row(m_replacement->accessibleName(), m_replacement);
    m_regex = named(new QCheckBox(tr("正規表現")), u"RuleRegex"_s, tr("正規表現"));
    row({}, m_regex);
    m_caseSensitive = named(new QCheckBox(tr("大文字と小文字を区別")), u"RuleCaseSensitive"_s,
                            tr("大文字と小文字を区別"));
    row({}, m_caseSensitive);
    m_firstOnly =
        named(new QCheckBox(tr("最初の一つだけ")), u"RuleFirstOnly"_s, tr("最初の一つだけ"));
    row({}, m_firstOnly);
    m_text = named(new QLineEdit, u"RuleText"_s, tr("文字"));
    row(m_text->accessibleName(), m_text);
    m_position = named(spinBox(0, 9999), u"RulePosition"_s, tr("位置"));
    row(m_position->accessibleName(), m_position);
    m_count = named(spinBox(0, 9999), u"RuleCount"_s, tr("文字数"));
    row(m_count->accessibleName(), m_count);
    m_fromEnd = named(new QCheckBox(tr("末尾から数える")), u"RuleFromEnd"_s, tr("末尾から数える"));
    row({}, m_fromEnd);
    m_style = named(new QComboBox, u"RuleStyle"_s, tr("大文字と小文字"));
    m_style->addItems({tr("すべて大文字"), tr("すべて小文字"), tr("先頭だけ大文字"),
                       tr("単語ごとに先頭を大文字")});
    row(m_style->accessibleName(), m_style);
    m_start = named(spinBox(-999999999, 999999999), u"RuleStart"_s, tr("開始"));
    row(m_start->accessibleName(), m_start);
    m_step = named(spinBox(-999999, 999999), u"RuleStep"_s, tr("増分"));
    row(m_step->accessibleName(), m_step);
    m_width = named(spinBox(1, 12), u"RuleWidth"_s, tr("桁数"));
    row(m_width->accessibleName(), m_width);
    m_place = named(new QComboBox, u"RulePlace"_s, tr("付ける場所"));
    m_place->addItems({tr("名前を置き換える"), tr("前"), tr("後"), tr("{n} の所")});
    row(m_place->accessibleName(), m_place);
    m_order = named(new QComboBox, u"RuleOrder"_s, tr("数える順"));
    m_order->addItems(
        {tr("一覧の順"), tr("自然な順"), tr("更新日時"), tr("サイズ"), tr("撮影日時")});
    row(m_order->accessibleName(), m_order);
    m_convertForm = named(new QComboBox, u"RuleForm"_s, tr("変換の種類"));
    // In the order of ConvertForm, each with what it does where the pointer rests.
    const std::pair<QString, QString> forms[] = {
        {tr("文字コードの修復"), tr("ほかのシステムで付けた名前を、その文字コードで読み直します")},
        {tr("使える名前に整える"),
         tr("改行やタブは空白に、Windows で使えない文字 (\\ : * ? \" < > |) は全角に、"
            "末尾の空白と「.」は削ります")},
        {tr("Unicode 正規化 (NFC)"),
         tr("Mac で付けた名前のように、か と濁点が分かれた文字を一つにまとめます")},
        {tr("Unicode 正規化 (NFKC)"),
         tr("NFC に加えて、全角英数字や半角カナ、① や ㈱ のような互換文字も標準の形にします")},
        {tr("全角英数字を半角に"),
         tr("全角の英字・数字・記号・空白を半角にします。カナと、名前に使えない記号 "
            "（／ ＼ ： ＊ ？ ＂ ＜ ＞ ｜）の全角はそのままです")},
        {tr("半角カナを全角に"), tr("半角カタカナを全角にし、濁点と半濁点は前のカナとまとめます")},
        {tr("ひらがなをカタカナに"), tr("ひらがなをカタカナにします")},
        {tr("カタカナをひらがなに"), tr("カタカナを、半角のものも、ひらがなにします")},
        {tr("アクセントを外す (é → e)"),
         tr("ラテン文字のアクセントを外し、ß や ø のような文字は ss、o と書きます。"
            "ほかの文字はそのままです")},
        {tr("ローマ字に (かな・漢字)"),
         tr("ひらがなとカタカナをヘボン式のローマ字にします（しゃしん → shashin、"
            "ラーメン → ramen。長音は一度だけ書きます）。漢字は辞書の読みで書き"
            "（東京 → toukyou）、辞書にない漢字はそのままです")},
    };
    // This check catches a difference in the number of entries, but not a difference in their
    // order.
    static_assert(std::size(forms) == convertFormWords.size());
    for (const auto &[caption, tip] : forms) {
        m_convertForm->addItem(caption);
        // Each item's description is stored as its tool tip, so it shows while the open list is
        // being browsed.
        m_convertForm->setItemData(m_convertForm->count() - 1, tip, Qt::ToolTipRole);
    }
    // Closed, the box tells what the chosen form does, to the pointer and to a screen reader.
    const auto describeForm = [this] {
        const QString tip = m_convertForm->currentData(Qt::ToolTipRole).toString();
        m_convertForm->setToolTip(tip);
        m_convertForm->setAccessibleDescription(tip);
    };
    connect(m_convertForm, &QComboBox::currentIndexChanged, this, describeForm);
    // The connection is made after the items are added, so this call sets the description for the
    // first item by hand.
    describeForm();
    row(m_convertForm->accessibleName(), m_convertForm);
    m_encoding = named(new QComboBox, u"RuleEncoding"_s, tr("元の文字コード"));
    m_encoding->setToolTip(tr("ほかのシステムで付けた名前を、その文字コードで読み直します。"
                              "各候補には、このフォルダーで直せる名前の数と最初の例が出ます"));
    m_encoding->addItems(encodingNames());
    row(m_encoding->accessibleName(), m_encoding);
    m_kanjiNote = named(new QLabel, u"RuleKanjiNote"_s, tr("漢字の読み"));
    m_kanjiNote->setWordWrap(true);
    m_form->addRow(m_kanjiNote);

    // Line edits and spin boxes count as typing and wait for a pause; check boxes and combo boxes
    // take effect at once.
    for (QLineEdit *box : {m_find, m_replacement, m_text})
        connect(box, &QLineEdit::textEdited, this, [this] {
            takeFields();
            changed(true);
        });
    for (QCheckBox *box : {m_regex, m_caseSensitive, m_firstOnly, m_fromEnd})
        connect(box, &QCheckBox::toggled, this, [this] {
            takeFields();
            changed(false);
        });
    for (QComboBox *box : {m_part, m_style, m_place, m_order, m_convertForm, m_encoding})
        connect(box, &QComboBox::currentIndexChanged, this, [this] {
            takeFields();
            changed(false);
        });
    for (QSpinBox *box : {m_position, m_count, m_start, m_step, m_width})
        connect(box, &QSpinBox::valueChanged, this, [this] {
            takeFields();
            changed(true);
        });
}

QStringList RulePanel::encodingNames()
{
    // Index 0 is the guessing entry; the other entries follow NameEncoding.
    return {tr("推測"),       u"Shift_JIS (CP932)"_s, u"EUC-JP"_s,
            u"ISO-2022-JP"_s, u"Latin-1"_s,           tr("二度読まれた UTF-8")};
}

void RulePanel::showEncodingFits(const std::vector<EncodingFit> &fits)
{
    // Each candidate with what it makes of this folder; the guess names the best.
    QStringList texts = encodingNames();
    for (const EncodingFit &fit : fits) {
        // Each fit is placed at its encoding's index. The count uses tr's %n plural form, and a
        // fit with nothing to repair says so.
        QString &text = texts[int(fit.encoding)];
        text +=
            fit.repaired > 0
                ? tr(" — %n 件、例: %1", nullptr, int(fit.repaired)).arg(showKeptBytes(fit.sample))
                : tr(" — 直せる名前なし");
    }
    const NameEncoding best = bestFit(fits);
    // When bestFit names a real encoding, the guessing entry shows which encoding it would use.
    if (best != NameEncoding::Guess)
        texts[0] += u": "_s + encodingNames().at(int(best));
    // The loop is bounded by both lists, so a shorter list of texts leaves the remaining items as
    // they are.
    for (int i = 0; i < texts.size() && i < m_encoding->count(); ++i)
        m_encoding->setItemText(i, texts[i]);
}

void RulePanel::setRules(std::vector<ListRule> rules)
{
    // A new set of rules clears the problem mark, because its index referred to the old set.
    m_rules = std::move(rules);
    m_problemRule = -1;
    // Filling the new items must not count as edits.
    m_showing = true;
    m_items->clear();
    for (size_t i = 0; i < m_rules.size(); ++i) {
        m_items->addItem(QString());
        refreshItem(qsizetype(i));
    }
    m_showing = false;
    m_items->setCurrentRow(m_rules.empty() ? -1 : 0);
    // Called directly as well, because for an empty list setCurrentRow(-1) changes nothing and
    // emits no signal.
    showRule();
    changed(false);
}

void RulePanel::showProblem(qsizetype index, const QString &reason)
{
    // The previous problem item is refreshed to drop its red, and the new one is refreshed to take
    // it; an index of -1 only clears the mark.
    const qsizetype former = std::exchange(m_problemRule, index);
    if (former >= 0 && size_t(former) < m_rules.size())
        refreshItem(former);
    if (index >= 0 && size_t(index) < m_rules.size())
        refreshItem(index);
    m_problem->setText(reason);
    m_problem->setVisible(index >= 0);
}

int RulePanel::chosen() const
{
    const int row = m_items->currentRow();
    // Gives -1 when no row is current or when the current row has no rule.
    return row >= 0 && size_t(row) < m_rules.size() ? row : -1;
}

void RulePanel::addRule()
{
    ListRule rule;
    rule.kind = ListRuleKind(m_kind->currentIndex());
    // Bytes in the wrong encoding are rarely in the name part alone.
    if (rule.kind == ListRuleKind::Convert)
        rule.part = RulePart::Whole;
    // Inserts just after the chosen rule, or at the end when none is chosen. With rule 2 chosen
    // the new rule goes to 3; with none chosen, chosen()+1 is 0, so it goes to m_rules.size().
    const int at = chosen() + 1 > 0 ? chosen() + 1 : int(m_rules.size());
    m_rules.insert(m_rules.begin() + at, rule);
    m_showing = true;
    m_items->insertItem(at, QString());
    refreshItem(at);
    m_showing = false;
    // Making the new row current opens it in the form through currentRowChanged.
    m_items->setCurrentRow(at);
    changed(false);
}

void RulePanel::removeRule()
{
    const int row = chosen();
    if (row < 0)
        return;
    // The rule is erased before its item is removed, so any row the list reports afterwards is
    // checked by chosen() against the shorter vector.
    m_rules.erase(m_rules.begin() + row);
    if (m_problemRule == row)
        m_problemRule = -1;
    // takeItem hands the item back without deleting it, so it is deleted here.
    delete m_items->takeItem(row);
    showRule();
    changed(false);
}

void RulePanel::moveRule(int by)
{
    const int row = chosen();
    const int to = row + by;
    // by is -1 or 1. A move past either end does nothing.
    if (row < 0 || to < 0 || size_t(to) >= m_rules.size())
        return;
    std::swap(m_rules[size_t(row)], m_rules[size_t(to)]);
    // Both items are refreshed because their rules swapped places; the chosen row follows the
    // moved rule.
    refreshItem(row);
    refreshItem(to);
    m_items->setCurrentRow(to);
    changed(false);
}

void RulePanel::showRule()
{
    const int row = chosen();
    m_remove->setEnabled(row >= 0);
    // Up is enabled from the second rule on, and down up to the one before the last. With 3 rules
    // and row 2 chosen, down is disabled.
    m_up->setEnabled(row > 0);
    m_down->setEnabled(row >= 0 && size_t(row) + 1 < m_rules.size());
    // With nothing chosen, a default rule fills the fields. show also hides every row when there
    // is no chosen row.
    const ListRule shown = row >= 0 ? m_rules[size_t(row)] : ListRule();
    const ListRuleKind kind = shown.kind;
    const auto show = [&](QWidget *field, bool visible) {
        m_form->setRowVisible(field, row >= 0 && visible);
    };
    show(m_part, true);
    show(m_find, kind == ListRuleKind::Replace);
    show(m_replacement, kind == ListRuleKind::Replace);
    show(m_regex, kind == ListRuleKind::Replace);
    show(m_caseSensitive, kind == ListRuleKind::Replace);
    show(m_firstOnly, kind == ListRuleKind::Replace);
    show(m_text, kind == ListRuleKind::Insert || kind == ListRuleKind::Template);
    show(m_position, kind == ListRuleKind::Insert || kind == ListRuleKind::Remove);
    show(m_count, kind == ListRuleKind::Remove);
    show(m_fromEnd, kind == ListRuleKind::Insert || kind == ListRuleKind::Remove);
    show(m_style, kind == ListRuleKind::Case);
    for (QWidget *number :
         std::initializer_list<QWidget *>{m_start, m_step, m_width, m_place, m_order})
        show(number, kind == ListRuleKind::Number);
    show(m_convertForm, kind == ListRuleKind::Convert);
    // The encoding box belongs only to the form that repairs encodings.
    show(m_encoding, kind == ListRuleKind::Convert && shown.form == ConvertForm::FixEncoding);
    // Asked only once romaji is chosen: the dictionary opens on that first call.
    const bool noKanji = kind == ListRuleKind::Convert && shown.form == ConvertForm::Romaji &&
                         !installedKanjiReadings();
    if (noKanji)
        m_kanjiNote->setText(Messages::noKanjiDictionary(kanjiDictionaryFolder()));
    show(m_kanjiNote, noKanji);
    // The list of template placeholders is shown only for template rules; any other kind has its
    // tool tip cleared.
    m_text->setToolTip(kind == ListRuleKind::Template
                           ? tr("{name} 名前、{ext} 拡張子、{n} 連番、{folder} フォルダー名、"
                                "{modified:yyyyMMdd} 更新日時\n"
                                "写真: {taken:yyyyMMdd_HHmmss} 撮影日時（なければ更新日時）、"
                                "{camera} カメラ、{make} メーカー、{lens} レンズ\n"
                                "音楽: {title} 曲名、{artist} アーティスト、{album} アルバム、"
                                "{track} トラック番号、{disc} ディスク番号、{year} 年")
                           : QString());

    // Filling the fields is no change of the rule.
    m_showing = true;
    m_part->setCurrentIndex(int(shown.part));
    m_find->setText(shown.find);
    m_replacement->setText(shown.replacement);
    m_regex->setChecked(shown.regex);
    m_caseSensitive->setChecked(shown.caseSensitive);
    m_firstOnly->setChecked(shown.firstOnly);
    m_text->setText(shown.text);
    m_position->setValue(shown.position);
    m_count->setValue(shown.count);
    m_fromEnd->setChecked(shown.fromEnd);
    m_style->setCurrentIndex(int(shown.style));
    m_start->setValue(shown.start);
    m_step->setValue(shown.step);
    m_width->setValue(shown.width);
    m_place->setCurrentIndex(int(shown.place));
    m_order->setCurrentIndex(int(shown.order));
    m_convertForm->setCurrentIndex(int(shown.form));
    m_encoding->setCurrentIndex(int(shown.encoding));
    m_showing = false;
}

void RulePanel::takeFields()
{
    const int row = chosen();
    // A field change caused by showRule, or a change with no rule chosen, is ignored.
    if (m_showing || row < 0)
        return;
    // Every field is copied, whatever the rule's kind, so the hidden fields keep the values this
    // rule last had.
    ListRule &rule = m_rules[size_t(row)];
    rule.part = RulePart(m_part->currentIndex());
    rule.find = m_find->text();
    rule.replacement = m_replacement->text();
    rule.regex = m_regex->isChecked();
    rule.caseSensitive = m_caseSensitive->isChecked();
    rule.firstOnly = m_firstOnly->isChecked();
    rule.text = m_text->text();
    rule.position = m_position->value();
    rule.count = m_count->value();
    rule.fromEnd = m_fromEnd->isChecked();
    rule.style = CaseStyle(m_style->currentIndex());
    rule.start = m_start->value();
    rule.step = m_step->value();
    rule.width = m_width->value();
    rule.place = NumberPlace(m_place->currentIndex());
    rule.order = NumberOrder(m_order->currentIndex());
    // Compared before the rule is overwritten; afterwards the new form would always equal itself.
    const bool formChanged = rule.form != ConvertForm(m_convertForm->currentIndex());
    rule.form = ConvertForm(m_convertForm->currentIndex());
    rule.encoding = NameEncoding(m_encoding->currentIndex());
    refreshItem(row);
    // Each form has fields of its own.
    if (formChanged)
        showRule();
}

void RulePanel::refreshItem(qsizetype index)
{
    QListWidgetItem *item = m_items->item(int(index));
    // No item exists for an index outside the list, so nothing is refreshed.
    if (!item)
        return;
    const ListRule &rule = m_rules[size_t(index)];
    // The earlier value is restored afterwards, so a refresh inside an already-showing block
    // leaves m_showing set.
    const bool wasShowing = std::exchange(m_showing, true);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(rule.enabled ? Qt::Checked : Qt::Unchecked);
    item->setText(describe(rule));
    const bool problem = index == m_problemRule;
    item->setForeground(problem ? QColor(0xc0, 0, 0) : QColor());
    // The problem rule's tool tip is the problem text; every other rule's tool tip is its own
    // description.
    item->setToolTip(problem ? m_problem->text() : item->text());
    m_showing = wasShowing;
}

void RulePanel::finishTyping()
{
    // A typed change still waiting on the timer is emitted now; if nothing is waiting, nothing
    // happens.
    if (m_typing->isActive())
        changed(false);
}

void RulePanel::changed(bool typing)
{
    if (m_showing)
        return;
    // Each keystroke restarts the single-shot timer, so rulesChanged comes 150 ms after the last
    // one.
    if (typing) {
        m_typing->start();
        return;
    }
    // The pending timer is stopped so that the same edit is not emitted a second time when it
    // fires.
    m_typing->stop();
    Q_EMIT rulesChanged();
}

QString RulePanel::describe(const ListRule &rule) const
{
    QString text;
    switch (rule.kind) {
    case ListRuleKind::Replace:
        text = (rule.regex ? tr("置換 (正規表現) 「%1」→「%2」") : tr("置換 「%1」→「%2」"))
                   .arg(rule.find, rule.replacement);
        break;
    case ListRuleKind::Insert:
        text = (rule.fromEnd ? tr("挿入 「%1」 末尾から %2 文字目") : tr("挿入 「%1」 %2 文字目"))
                   .arg(rule.text)
                   .arg(rule.position);
        break;
    case ListRuleKind::Remove:
        text = (rule.fromEnd ? tr("削除 末尾から %1 文字目から %2 文字")
                             : tr("削除 %1 文字目から %2 文字"))
                   .arg(rule.position)
                   .arg(rule.count);
        break;
    case ListRuleKind::Case:
        // The captions come from the form's own boxes, so the list uses the same words as the
        // fields.
        text = tr("大文字と小文字: %1").arg(m_style->itemText(int(rule.style)));
        break;
    case ListRuleKind::Tidy:
        text = tr("空白とコピーの印を整理");
        break;
    case ListRuleKind::Template:
        text = tr("テンプレート 「%1」").arg(rule.text);
        break;
    case ListRuleKind::Number:
        // For example, start 1, step 1 and width 3 give "連番 1 から 1 ずつ 3 桁" followed by the
        // counting order in parentheses.
        text = tr("連番 %1 から %2 ずつ %3 桁 (%4)")
                   .arg(rule.start)
                   .arg(rule.step)
                   .arg(rule.width)
                   .arg(m_order->itemText(int(rule.order)));
        break;
    case ListRuleKind::Convert:
        // An encoding repair also names the chosen encoding. The other forms show only their
        // caption.
        text = rule.form != ConvertForm::FixEncoding
                   ? m_convertForm->itemText(int(rule.form))
                   : tr("文字コードの修復 (%1)").arg(encodingNames().at(int(rule.encoding)));
        break;
    }
    // Every description begins with the part of the name that the rule changes.
    return m_part->itemText(int(rule.part)) + u": "_s + text;
}

} // namespace torvane
