#pragma once

#include <QLocale>
#include <QTranslator>

#include <memory>

namespace torvane {

// The English translation of the interface for a user of `locale`, or null where the interface
// shows its own Japanese texts: where the first language of the user's interface is Japanese.
std::unique_ptr<QTranslator> translationFor(const QLocale &locale);

} // namespace torvane
