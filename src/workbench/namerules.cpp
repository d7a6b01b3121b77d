/*
 * Derives each file's new name in a listing from one rule, splitting the name at its first dot
 * into a name part and an extension. Case rules map plain ASCII directly and otherwise use Qt's
 * mapping between lone surrogates, which are kept as they are. capText and dropFirstCharacter act
 * on the first grapheme cluster that firstCharacterLength finds. previewNames and previewRows call
 * newName once per file with its listing index, which Number turns into a running number.
 */
#include "namerules.h"

#include "platform/textcodec.h"

#include <QTextBoundaryFinder>

#include <utility>

namespace torvane {

namespace {

qsizetype firstCharacterLength(QStringView text)
{
    if (text.size() <= 1)
        return text.size();
    // Plain ASCII followed by something that cannot combine with it: the common case, no finder.
    if (text[0].unicode() < 0x80 && text[1].unicode() < 0x300)
        return 1;
    // The finder starts at the text's start, so its next boundary is the first character's length;
    // no boundary (-1) gives the whole text.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    const qsizetype next = finder.toNextBoundary();
    return next > 0 ? next : text.size();
}

// Capital, and any value outside the three enumerators, falls through to capText.
QString applyExtensionRule(QStringView extension, ExtensionRule rule)
{
    switch (rule) {
    case ExtensionRule::Upper:
        return upperText(extension);
    case ExtensionRule::Lower:
        return lowerText(extension);
    case ExtensionRule::Capital:
        break;
    }
    return capText(extension);
}

} // namespace

namespace {

bool isAscii(QStringView text)
{
    for (QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

// Case mapping of ASCII text without the Unicode tables: names are mostly ASCII, and a preview
// maps every name of a folder.
QString mapAscii(QStringView text, bool upperFirst, bool upperRest)
{
    QString out(text.size(), Qt::Uninitialized);
    QChar *dst = out.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // Only index 0 follows upperFirst. 'a' (0x61) minus 32 gives 'A' (0x41); anything that is
        // not a letter passes through.
        const bool upper = i == 0 ? upperFirst : upperRest;
        if (upper && c >= u'a' && c <= u'z')
            dst[i] = QChar(char16_t(c - 32));
        else if (!upper && c >= u'A' && c <= u'Z')
            dst[i] = QChar(char16_t(c + 32));
        else
            dst[i] = QChar(c);
    }
    return out;
}

// Qt's case mapping writes each lone surrogate (a byte kept from a name that is not UTF-8, or a
// Windows name's own) as U+FFFD: the text between them is mapped, and they stay as they are.
template<typename Map> QString mapKeepingLoneSurrogates(QStringView text, Map map)
{
    if (isWholeText(text))
        return map(text.toString());
    QString out;
    out.reserve(text.size());
    qsizetype from = 0;
    // Valid pairs stay inside the current segment. At each lone surrogate, the segment before it
    // is mapped and the surrogate is copied: "ab", U+D800, "cd" gives map("ab"), U+D800,
    // map("cd").
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        if (!text[i].isSurrogate())
            continue;
        out += map(text.sliced(from, i - from).toString());
        out += text[i];
        from = i + 1;
    }
    out += map(text.sliced(from).toString());
    return out;
}

} // namespace

QString upperText(QStringView text)
{
    return isAscii(text)
               ? mapAscii(text, true, true)
               : mapKeepingLoneSurrogates(text, [](QString s) { return std::move(s).toUpper(); });
}

QString lowerText(QStringView text)
{
    return isAscii(text)
               ? mapAscii(text, false, false)
               : mapKeepingLoneSurrogates(text, [](QString s) { return std::move(s).toLower(); });
}

QString capText(QStringView text)
{
    if (isAscii(text))
        return mapAscii(text, true, false);
    // Outside ASCII the split falls after the first grapheme, so e followed by U+0301 is
    // upper-cased as one character.
    const qsizetype first = firstCharacterLength(text);
    return upperText(text.left(first)) + lowerText(text.mid(first));
}

QString dropFirstCharacter(QStringView text)
{
    return text.mid(firstCharacterLength(text)).toString();
}

QString runningNumber(qsizetype index)
{
    // Index 0 gives "00001"; index 123455 gives "123456", since rightJustified pads but never
    // cuts.
    return QString::number(index + 1).rightJustified(5, u'0');
}

QString newName(QStringView fileName, qsizetype index, NameRule rule, ExtensionRule extensionRule,
                const RuleTexts &texts)
{
    if (keepsNames(rule))
        return fileName.toString();
    // ".bashrc" has its dot at 0, so the name part is empty and the extension is "bashrc".
    const qsizetype firstDot = fileName.indexOf(u'.');
    const QStringView namePart = firstDot < 0 ? fileName : fileName.left(firstDot);
    // The extension is all that follows the first dot (archive.tar.gz: "tar.gz"), as the
    // new-extension rule replaces all of it.
    const QString tail = firstDot < 0
                             ? QString()
                             : u'.' + applyExtensionRule(fileName.mid(firstDot + 1), extensionRule);

    switch (rule) {
    case NameRule::Upper:
        return upperText(namePart) + tail;
    case NameRule::Lower:
        return lowerText(namePart) + tail;
    case NameRule::Capital:
        return capText(namePart) + tail;
    case NameRule::Number:
        return runningNumber(index) + tail;
    case NameRule::NewExtension:
        // Keeps the name part, drops the old extension and ignores the extension rule; a name
        // without a dot gains one here.
        return namePart + u'.' + texts.newExtension;
    case NameRule::Prefix:
        return texts.prefix + namePart + tail;
    case NameRule::DropFirst:
        // Drops from the whole new name with its already mapped extension, so for ".bashrc" the
        // dot is what goes.
        return dropFirstCharacter(QString(namePart + tail));
    case NameRule::ExtensionUpper:
    case NameRule::ExtensionLower:
        break;
    }
    // Reached for the two rules keepsNames already returned on, and for any value outside the
    // enumeration.
    return fileName.toString();
}

QStringList previewNames(const QStringList &fileNames, NameRule rule, ExtensionRule extensionRule,
                         const RuleTexts &texts)
{
    QStringList names;
    names.reserve(fileNames.size());
    for (qsizetype i = 0; i < fileNames.size(); ++i)
        names.append(newName(fileNames.at(i), i, rule, extensionRule, texts));
    return names;
}

QList<PreviewRow> previewRows(const QStringList &fileNames, NameRule rule,
                              ExtensionRule extensionRule, const RuleTexts &texts)
{
    QList<PreviewRow> rows;
    rows.reserve(fileNames.size());
    for (qsizetype i = 0; i < fileNames.size(); ++i)
        rows.append({keepsNames(rule) ? fileNames.at(i)
                                      : newName(fileNames.at(i), i, rule, extensionRule, texts)});
    return rows;
}

} // namespace torvane
