#include "rulepreview.h"

#include "workbench/tagreading.h"

#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>

namespace torvane {

namespace {

// The threads that share out a preview's rows. They stay until the program ends: on Windows a
// thread that had matched regular expressions crashed the program as it ended (Qt keeps each
// thread's JIT stack in a thread_local object, which a mingw-w64 thread fails to destroy).
class Helpers
{
public:
    // Never destroyed: its threads wait on it until the program ends.
    static Helpers &instance()
    {
        static Helpers *const helpers = new Helpers;
        return *helpers;
    }

    // Runs work[0] on this thread and each other one on a helper, and waits for them all. While
    // another caller has the helpers, or where no thread can be started, the work runs here.
    void run(const std::vector<std::function<void()>> &work)
    {
        std::unique_lock use(m_use, std::try_to_lock);
        if (!use.owns_lock()) {
            for (const std::function<void()> &part : work)
                part();
            return;
        }
        size_t shared = work.size() - 1;
        while (m_threads < shared) {
            try {
                std::thread(&Helpers::serve, this).detach();
                ++m_threads;
            } catch (const std::system_error &) {
                shared = m_threads;
            }
        }
        {
            const std::lock_guard lock(m_mutex);
            for (size_t i = 1; i <= shared; ++i)
                m_queue.push_back(&work[i]);
            m_pending = shared;
        }
        m_wake.notify_all();
        work[0]();
        for (size_t i = shared + 1; i < work.size(); ++i)
            work[i]();
        std::unique_lock lock(m_mutex);
        m_done.wait(lock, [this] { return m_pending == 0; });
    }

private:
    void serve()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return !m_queue.empty(); });
            const std::function<void()> *job = m_queue.back();
            m_queue.pop_back();
            lock.unlock();
            (*job)();
            lock.lock();
            if (--m_pending == 0)
                m_done.notify_all();
        }
    }

    std::mutex m_use; // one caller at a time
    size_t m_threads = 0;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::vector<const std::function<void()> *> m_queue;
    size_t m_pending = 0;
};

} // namespace

bool readsFileDetails(const std::vector<ListRule> &rules)
{
    return std::any_of(rules.begin(), rules.end(), [](const ListRule &rule) {
        if (!rule.enabled)
            return false;
        if (rule.kind == ListRuleKind::Number)
            return rule.order == NumberOrder::Modified || rule.order == NumberOrder::Size ||
                   rule.order == NumberOrder::Taken;
        // A photo without its date taken is named by the file's time.
        return rule.kind == ListRuleKind::Template &&
               (rule.text.contains(u"{modified:") || rule.text.contains(u"{taken:"));
    });
}

std::vector<RuleFile> ruleFiles(const QString &folder, const QStringList &names, bool details)
{
    const QString folderName = QFileInfo(folder).fileName();
    std::vector<RuleFile> files(size_t(names.size()), RuleFile{folderName, {}, 0, {}});
    if (!details)
        return files;
    const QString prefix = folder.endsWith(u'/') ? folder : folder + u'/';
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QFileInfo info(prefix + names[i]);
        files[size_t(i)].modified = info.lastModified();
        files[size_t(i)].size = info.size();
    }
    return files;
}

void readTags(const QString &folder, const QStringList &names, MediaKinds kinds,
              std::vector<RuleFile> &files)
{
    if (!kinds || files.size() < size_t(names.size()))
        return;
    TagReading reading(folder, names, kinds);
    for (;;) {
        for (auto &[row, tags] : reading.take())
            files[size_t(row)].tags = std::move(tags);
        if (reading.left() == 0)
            break;
        reading.waitForMore(50);
    }
}

QString previewName(const QStringList &names, qsizetype row, NameRule rule,
                    ExtensionRule extensionRule, const RuleTexts &texts, const RuleList &list,
                    const std::vector<RuleFile> &files, const std::vector<qsizetype> &positions,
                    RuleList::Workspace &space)
{
    static const RuleFile none;
    const size_t at = size_t(row);
    // A name the rule keeps is shared, not copied.
    const QString name =
        keepsNames(rule) ? names[row] : newName(names[row], row, rule, extensionRule, texts);
    return list.apply(name, at < files.size() ? files[at] : none,
                      at < positions.size() ? positions[at] : row, space);
}

QList<PreviewRow> previewRows(const QStringList &names, NameRule rule, ExtensionRule extensionRule,
                              const RuleTexts &texts, const RuleList &list,
                              const std::vector<RuleFile> &files,
                              const std::vector<qsizetype> &positions)
{
    if (list.isEmpty() || list.invalidRule() >= 0)
        return previewRows(names, rule, extensionRule, texts);
    QList<PreviewRow> rows(names.size());
    PreviewRow *const made = rows.data();
    const auto make = [&](qsizetype from, qsizetype to) {
        RuleList::Workspace space;
        for (qsizetype i = from; i < to; ++i) {
            made[i].newName =
                previewName(names, i, rule, extensionRule, texts, list, files, positions, space);
            made[i].lack = space.lack();
        }
    };
    // Each row is made from its own name alone: the rows are shared out among the cores, each
    // core a stretch of its own.
    constexpr qsizetype leastRows = 10'000;
    const qsizetype parts = std::clamp<qsizetype>(
        std::min<qsizetype>(QThread::idealThreadCount(), names.size() / leastRows), 1, 8);
    const qsizetype step = (names.size() + parts - 1) / parts;
    std::vector<std::function<void()>> work;
    for (qsizetype part = 0; part < parts; ++part) {
        const qsizetype from = part * step;
        const qsizetype to = std::min(names.size(), from + step);
        work.emplace_back([&make, from, to] { make(from, to); });
    }
    Helpers::instance().run(work);
    return rows;
}

void applyHandEdits(QList<PreviewRow> &rows, const QStringList &names, const HandEdits &edits)
{
    if (edits.isEmpty())
        return;
    for (qsizetype i = 0; i < rows.size() && i < names.size(); ++i) {
        const auto edit = edits.constFind(names[i]);
        if (edit == edits.constEnd())
            continue;
        rows[i].newName = *edit;
        rows[i].edited = true;
        rows[i].lack = ValueLack::None;
    }
}

} // namespace torvane
