#include "platform/filesystem.h"
#include "platform/textcodec.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace torvane;

class TextCodecTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void systemCodecFollowsLocale();
    void names_data();
    void names();
    void decode_data();
    void decode();
    void encodeRefusesWhatTheCodecCannotHold_data();
    void encodeRefusesWhatTheCodecCannotHold();
    void unknownNameGivesNothing();
    void keepsBytesThatAreNotUtf8_data();
    void keepsBytesThatAreNotUtf8();
    void keptBytesThatWouldReadBackOtherwiseAreNoText();
    void wholeTextFoundWhereverTheSurrogatesStand_data();
    void wholeTextFoundWhereverTheSurrogatesStand();
};

void TextCodecTest::systemCodecFollowsLocale()
{
#ifdef Q_OS_WIN
    QSKIP("Windows takes the ANSI code page, which the locale the tests run under does not set");
#endif
    // The tests run under C.UTF-8.
    QVERIFY(TextCodec::system().isUtf8());
}

void TextCodecTest::names_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("canonical");
    QTest::newRow("utf8") << "utf8"_ba
                          << "UTF-8"_ba;
    QTest::newRow("Shift_JIS reads as CP932") << "Shift_JIS"_ba
                                              << "CP932"_ba;
    QTest::newRow("windows-31j reads as CP932") << "windows-31j"_ba
                                                << "CP932"_ba;
    QTest::newRow("ISO-8859-1 reads as windows-1252") << "ISO-8859-1"_ba
                                                      << "WINDOWS-1252"_ba;
    QTest::newRow("US-ASCII reads as windows-1252") << " us-ascii "_ba
                                                    << "WINDOWS-1252"_ba;
    QTest::newRow("euc-jp") << "euc-jp"_ba
                            << "EUC-JP"_ba;
}

void TextCodecTest::names()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, canonical);
    const auto codec = TextCodec::forName(name);
    QVERIFY(codec);
    QCOMPARE(codec->name(), canonical);
    QCOMPARE(codec->isUtf8(), canonical == "UTF-8");
}

void TextCodecTest::decode_data()
{
    QTest::addColumn<QByteArray>("codec");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("text");
    QTest::newRow("utf-8") << "UTF-8"_ba
                           << "\xe5\x86\x99\xe7\x9c\x9f"_ba << true << u"写真"_s;
    QTest::newRow("utf-8 keeps a BOM") << "utf8"_ba
                                       << "\xef\xbb\xbf"
                                          "a"_ba
                                       << true << u"\uFEFFa"_s;
    QTest::newRow("utf-8 invalid byte") << "UTF-8"_ba
                                        << "a\xff"_ba << false << QString();
    QTest::newRow("utf-8 cut sequence") << "UTF-8"_ba
                                        << "\xe5\x86"_ba << false << QString();
    QTest::newRow("shift_jis") << "Shift_JIS"_ba
                               << "\x83\x65\x83\x58\x83\x67"_ba << true << u"テスト"_s;
    // Pages labelled Shift_JIS use the Windows extensions; read them as browsers do.
    QTest::newRow("shift_jis circled one") << "Shift_JIS"_ba
                                           << "\x87\x40"_ba << true << u"①"_s;
    QTest::newRow("shift_jis lone lead byte") << "Shift_JIS"_ba
                                              << "a\x83"_ba << false << QString();
    QTest::newRow("euc-jp") << "EUC-JP"_ba
                            << "\xa5\xc6\xa5\xb9\xa5\xc8"_ba << true << u"テスト"_s;
    QTest::newRow("euc-jp cut sequence") << "EUC-JP"_ba
                                         << "a\xa5"_ba << false << QString();
    // ICU's tables swap these three control codes; they must read as themselves.
    QTest::newRow("cp932 control codes") << "CP932"_ba
                                         << "\x1a\x1c\x7f"_ba << true << u"\x1a\x1c\x7f"_s;
    // Encoding must end in ASCII: the page's next bytes are read as ASCII.
    QTest::newRow("iso-2022-jp") << "ISO-2022-JP"_ba
                                 << "a\x1b$B%F%9%H\x1b(B"_ba << true << u"aテスト"_s;
    QTest::newRow("iso-2022-jp JIS-Roman") << "ISO-2022-JP"_ba
                                           << "\x1b(J\\\x1b(B"_ba << true << u"¥"_s;
    QTest::newRow("iso-2022-jp cut sequence") << "ISO-2022-JP"_ba
                                              << "\x1b$B%"_ba << false << QString();
    QTest::newRow("iso-2022-kr empty") << "ISO-2022-KR"_ba << QByteArray() << true << QString();
    QTest::newRow("iso-8859-1 as windows-1252") << "ISO-8859-1"_ba
                                                << "\x80\xe9"_ba << true << u"€é"_s;
    // Holes of the code page; ICU reads them as C1 controls.
    QTest::newRow("windows-1252 byte without character") << "windows-1252"_ba
                                                         << "a\x81"_ba << false << QString();
    QTest::newRow("utf-16le") << "UTF-16LE"_ba
                              << "a\x00\x99\x51"_ba << true << u"a写"_s;
    QTest::newRow("utf-16le lone surrogate") << "UTF-16LE"_ba
                                             << "a\x00\x00\xd8"_ba << false << QString();
    QTest::newRow("utf-16be cut unit") << "UTF-16BE"_ba
                                       << "\x00\x61\x00"_ba << false << QString();
}

// Wine has no code page for ISO-2022 (50220, 50225), which Windows has.
static bool missingHere(const QByteArray &codec)
{
#ifdef Q_OS_WIN
    return codec.startsWith("ISO-2022") && !TextCodec::forName(codec);
#else
    Q_UNUSED(codec);
    return false;
#endif
}

void TextCodecTest::decode()
{
    QFETCH(QByteArray, codec);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, valid);
    QFETCH(QString, text);
    if (missingHere(codec))
        QSKIP("no code page for ISO-2022 here (Wine lacks it)");
    const auto found = TextCodec::forName(codec);
    QVERIFY(found);
    const auto decoded = found->decode(bytes);
    QCOMPARE(decoded.has_value(), valid);
    if (valid) {
        QCOMPARE(*decoded, text);
        QCOMPARE(found->encode(text), std::optional<QByteArray>(bytes));
    }
}

void TextCodecTest::encodeRefusesWhatTheCodecCannotHold_data()
{
    QTest::addColumn<QByteArray>("codec");
    QTest::addColumn<QString>("text");
    QTest::newRow("shift_jis emoji") << "Shift_JIS"_ba << u"a😀b"_s;
    // 0x5C reads back as a backslash.
    QTest::newRow("shift_jis yen sign") << "Shift_JIS"_ba << u"a¥"_s;
    // Written one way only: 〜 goes out as the byte pair that reads back as ～, so a logged name
    // would come back as another name.
    for (const QString &oneWay :
         {u"旅行〜2023.jpg"_s, u"‖"_s, u"−"_s, u"¢"_s, u"£"_s, u"¬"_s, u"—"_s})
        QTest::addRow("cp932 one way %s", qPrintable(oneWay)) << "CP932"_ba << oneWay;
    QTest::newRow("euc-jp emoji") << "EUC-JP"_ba << u"😀"_s;
    QTest::newRow("iso-2022-jp accent") << "ISO-2022-JP"_ba << u"テé"_s;
    QTest::newRow("windows-1252 kana") << "ISO-8859-1"_ba << u"aテ"_s;
    QTest::newRow("windows-1252 C1 control") << "windows-1252"_ba << u"a\u0081"_s;
    // Qt's own Latin-1 writes "?" without an error.
    QTest::newRow("latin-1 kana") << "ISO_8859-1"_ba << u"aテ"_s;
    QTest::newRow("utf-8 lone surrogate") << "UTF-8"_ba << QString(QChar(0xD800));
    QTest::newRow("utf-16le lone surrogate") << "UTF-16LE"_ba << u"a"_s + QChar(0xDC00);
}

void TextCodecTest::encodeRefusesWhatTheCodecCannotHold()
{
    QFETCH(QByteArray, codec);
    QFETCH(QString, text);
    if (missingHere(codec))
        QSKIP("no code page for ISO-2022 here (Wine lacks it)");
    const auto found = TextCodec::forName(codec);
    QVERIFY(found);
    QCOMPARE(found->encode(text), std::nullopt);
}

void TextCodecTest::unknownNameGivesNothing()
{
    QVERIFY(!TextCodec::forName("no-such-encoding"));
    QVERIFY(!TextCodec::forName(""));
    // Qt's word for the system's encoding is no encoding name.
    QVERIFY(!TextCodec::forName("Locale"));
}

// Text of the given UTF-16 units, lone surrogates included.
QString units(std::initializer_list<char16_t> list)
{
    return QString(reinterpret_cast<const QChar *>(std::data(list)), qsizetype(list.size()));
}

void TextCodecTest::keepsBytesThatAreNotUtf8_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    const QChar e9(char16_t(0xDCE9));
    QTest::newRow("ASCII") << "a.jpg"_ba << u"a.jpg"_s << u"a.jpg"_s;
    QTest::newRow("UTF-8") << "caf\xc3\xa9 \xf0\x9f\x93\xb7"_ba << u"caf\u00e9 \U0001F4F7"_s
                           << u"caf\u00e9 \U0001F4F7"_s;
    QTest::newRow("a byte-order mark in front stays") << "\xef\xbb\xbf"
                                                         "a"_ba
                                                      << u"\uFEFFa"_s << u"\uFEFFa"_s;
    QTest::newRow("Latin-1") << "caf\xe9.jpg"_ba << u"caf"_s + e9 + u".jpg"_s << u"caf\\xE9.jpg"_s;
    // 写真 in CP932: its second and third bytes happen to make a valid UTF-8 character.
    QTest::newRow("CP932") << "\x8e\xca\x90\x5e"_ba
                           << QString(QChar(char16_t(0xDC8E))) + u"\u0290^"_s << u"\\x8E\u0290^"_s;
    QTest::newRow("overlong slash") << "\xc0\xaf"_ba << units({0xDCC0, 0xDCAF}) << u"\\xC0\\xAF"_s;
    QTest::newRow("surrogate in UTF-8")
        << "\xed\xa0\x80"_ba << units({0xDCED, 0xDCA0, 0xDC80}) << u"\\xED\\xA0\\x80"_s;
    QTest::newRow("past U+10FFFF")
        << "\xf4\x90\x80\x80"_ba << units({0xDCF4, 0xDC90, 0xDC80, 0xDC80})
        << u"\\xF4\\x90\\x80\\x80"_s;
    QTest::newRow("cut at the end")
        << "a\xe5\x86"_ba << u"a"_s + QChar(char16_t(0xDCE5)) + QChar(char16_t(0xDC86))
        << u"a\\xE5\\x86"_s;
    QTest::newRow("cut before a character")
        << "\xe5\xe5\x86\x99"_ba << QString(QChar(char16_t(0xDCE5))) + u"\u5199"_s
        << u"\\xE5\u5199"_s;
}

// Whatever bytes a name holds, they come back exactly, and people see each odd byte.
void TextCodecTest::keepsBytesThatAreNotUtf8()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(decodeUtf8KeepingBytes(bytes), text);
    QCOMPARE(encodeUtf8KeepingBytes(text), bytes);
    QCOMPARE(holdsKeptBytes(text), !bytes.isValidUtf8());
    QCOMPARE(showKeptBytes(text), shown);
    QVERIFY(showKeptBytes(text).isValidUtf16());

    const TextCodec log = TextCodec::forName("UTF-8")->keepingBytes();
    QCOMPARE(log.decode(bytes), text);
    QCOMPARE(log.encode(text), bytes);
    QVERIFY(log.canEncode(text));
    // Without keeping bytes the codec stays strict.
    QCOMPARE(TextCodec::forName("UTF-8")->decode(bytes).has_value(), bytes.isValidUtf8());
}

// Kept bytes side by side that make a character would be written as that character, which reads
// back as other text: no codec holds them, and no file can be named so.
void TextCodecTest::keptBytesThatWouldReadBackOtherwiseAreNoText()
{
    const QString joined = units({0xDCC3, 0xDCA9});
    QCOMPARE(encodeUtf8KeepingBytes(joined), "\xc3\xa9"_ba);
    const TextCodec log = TextCodec::forName("UTF-8")->keepingBytes();
    QCOMPARE(log.encode(joined), std::nullopt);
    QVERIFY(!log.canEncode(joined));
    // A lone surrogate that stands for no byte is no text either.
    const QString lone = u"a"_s + QChar(char16_t(0xD800));
    QVERIFY(!log.canEncode(lone));
    QCOMPARE(showKeptBytes(lone), u"a\\uD800"_s);
#ifndef Q_OS_WIN
    QVERIFY(!isValidFileName(joined));
    QVERIFY(!isValidFileName(lone));
    QVERIFY(isValidFileName(QString(u"caf"_s + QChar(char16_t(0xDCE9)))));
#endif
}

void TextCodecTest::wholeTextFoundWhereverTheSurrogatesStand_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("whole");
    // Eight units are looked at a step, the rest one by one: surrogates on both sides of the
    // steps' edges.
    const QString ascii = u"abcdefghijklmnopq"_s; // 17 units
    const auto with = [&](qsizetype at, std::initializer_list<char16_t> list) {
        return QString(ascii).insert(at, units(list));
    };
    QTest::newRow("empty") << QString() << true;
    QTest::newRow("ASCII, two steps and one") << ascii << true;
    QTest::newRow("kana") << u"\u5199\u771f\u306e\u30d5\u30a1\u30a4\u30eb\uff11.jpg"_s << true;
    for (const qsizetype at : {0, 7, 8, 15, 16, 17}) {
        QTest::addRow("lone high at %lld", qlonglong(at)) << with(at, {0xD83D}) << false;
        QTest::addRow("kept byte at %lld", qlonglong(at)) << with(at, {0xDCE9}) << false;
        QTest::addRow("pair at %lld", qlonglong(at)) << with(at, {0xD83D, 0xDCF7}) << true;
    }
    QTest::newRow("pair reversed") << with(4, {0xDCF7, 0xD83D}) << false;
}

// The quick look agrees with Qt's reading wherever a surrogate stands.
void TextCodecTest::wholeTextFoundWhereverTheSurrogatesStand()
{
    QFETCH(QString, text);
    QFETCH(bool, whole);
    QCOMPARE(isWholeText(text), whole);
    QCOMPARE(QStringView(text).isValidUtf16(), whole);
}

QTEST_GUILESS_MAIN(TextCodecTest)
#include "tst_textcodec.moc"
