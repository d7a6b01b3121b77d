/*
 * Picks the English translator unless the user's first interface language is Japanese.
 */
#include "language.h"

namespace torvane {

std::unique_ptr<QTranslator> translationFor(const QLocale &locale)
{
    // An empty language list counts as not Japanese, so English is tried.
    const QStringList languages = locale.uiLanguages();
    if (!languages.isEmpty() && QLocale(languages.first()).language() == QLocale::Japanese)
        return nullptr;
    auto translator = std::make_unique<QTranslator>();
    // A translation that fails to load gives null, leaving the Japanese texts.
    if (!translator->load(QStringLiteral(":/i18n/torvane_en.qm")))
        return nullptr;
    return translator;
}

} // namespace torvane
