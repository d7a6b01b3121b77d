#pragma once

#include "workbench/rulelist.h"

#include <QGroupBox>

#include <vector>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTimer;

namespace torvane {

// The rule list after the option buttons' rule: its rules in order, each with a tick that enables
// it, the buttons that add, remove and move them, and the fields of the rule chosen. Its controls,
// by object name:
//   RuleItems                          the rules, each ticked while enabled
//   RuleKind, RuleAdd                  the kind of rule to add, and the button that adds it
//   RuleRemove, RuleUp, RuleDown       remove the chosen rule, move it up or down
//   RulePart                           the part of the name the rule acts on
//   RuleFind, RuleReplacement          Replace: what is found, and what it becomes
//   RuleRegex, RuleCaseSensitive, RuleFirstOnly
//   RuleText                           Insert: the text; Template: the new name with its tokens
//   RulePosition, RuleCount, RuleFromEnd
//   RuleStyle                          Case
//   RuleStart, RuleStep, RuleWidth, RulePlace, RuleOrder   Number
//   RuleForm, RuleEncoding             Convert: what it does, and for an encoding repair the
//                                      encoding the names were written in
//   RuleProblem                        why the list cannot be used
class RulePanel : public QGroupBox
{
    Q_OBJECT

public:
    explicit RulePanel(QWidget *parent = nullptr);

    const std::vector<ListRule> &rules() const { return m_rules; }
    void setRules(std::vector<ListRule> rules);
    // Shows why rule `index` cannot be used, and marks it; -1 takes the mark away.
    void showProblem(qsizetype index, const QString &reason);
    // Shows beside each encoding what it makes of the folder's names, and which one a guess takes.
    void showEncodingFits(const std::vector<EncodingFit> &fits);
    // Tells of typing still waiting for its pause now: a command must not act on the rules as
    // they were before it.
    void finishTyping();

Q_SIGNALS:
    // The rules changed; sent once typing pauses, at once for every other change.
    void rulesChanged();

private:
    void buildFields();
    void addRule();
    void removeRule();
    void moveRule(int by);
    void showRule();
    // Takes what the fields show into the chosen rule.
    void takeFields();
    void refreshItem(qsizetype index);
    void changed(bool typing);
    QString describe(const ListRule &rule) const;
    // The encodings' names, in the order of NameEncoding.
    static QStringList encodingNames();
    int chosen() const;

    std::vector<ListRule> m_rules;
    qsizetype m_problemRule = -1;
    bool m_showing = false;
    QTimer *m_typing = nullptr;

    QListWidget *m_items = nullptr;
    QComboBox *m_kind = nullptr;
    QPushButton *m_add = nullptr;
    QPushButton *m_remove = nullptr;
    QPushButton *m_up = nullptr;
    QPushButton *m_down = nullptr;
    QFormLayout *m_form = nullptr;
    QComboBox *m_part = nullptr;
    QLineEdit *m_find = nullptr;
    QLineEdit *m_replacement = nullptr;
    QCheckBox *m_regex = nullptr;
    QCheckBox *m_caseSensitive = nullptr;
    QCheckBox *m_firstOnly = nullptr;
    QLineEdit *m_text = nullptr;
    QSpinBox *m_position = nullptr;
    QSpinBox *m_count = nullptr;
    QCheckBox *m_fromEnd = nullptr;
    QComboBox *m_style = nullptr;
    QSpinBox *m_start = nullptr;
    QSpinBox *m_step = nullptr;
    QSpinBox *m_width = nullptr;
    QComboBox *m_place = nullptr;
    QComboBox *m_order = nullptr;
    QComboBox *m_convertForm = nullptr;
    QComboBox *m_encoding = nullptr;
    QLabel *m_kanjiNote = nullptr; // romaji without the dictionary of kanji's readings
    QLabel *m_problem = nullptr;
};

} // namespace torvane
