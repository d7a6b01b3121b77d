#include "platform/textcodec.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace torvane;

class TextCodecTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void systemCodecFollowsLocale();
    void decode_data();
    void decode();
    void encodeRefusesWhatTheCodecCannotHold();
    void unknownNameGivesNothing();
};

void TextCodecTest::systemCodecFollowsLocale()
{
    // The tests run under C.UTF-8.
    QVERIFY(TextCodec::system().isUtf8());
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
}

void TextCodecTest::decode()
{
    QFETCH(QByteArray, codec);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, valid);
    QFETCH(QString, text);
    const auto found = TextCodec::forName(codec);
    QVERIFY(found);
    const auto decoded = found->decode(bytes);
    QCOMPARE(decoded.has_value(), valid);
    if (valid) {
        QCOMPARE(*decoded, text);
        QCOMPARE(found->encode(text), std::optional<QByteArray>(bytes));
    }
}

void TextCodecTest::encodeRefusesWhatTheCodecCannotHold()
{
    const auto sjis = TextCodec::forName("Shift_JIS");
    QVERIFY(sjis);
    QVERIFY(!sjis->encode(u"a😀b"_s));
    QVERIFY(!TextCodec::forName("UTF-8")->encode(QString(QChar(0xD800))));
}

void TextCodecTest::unknownNameGivesNothing()
{
    QVERIFY(!TextCodec::forName("no-such-encoding"));
    QVERIFY(!TextCodec::forName(""));
}

QTEST_GUILESS_MAIN(TextCodecTest)
#include "tst_textcodec.moc"
