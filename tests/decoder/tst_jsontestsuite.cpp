#include "parsemessage.h"

#include <QDir>
#include <QFile>
#include <QTest>

// JSON rejects these, our grammar accepts them on purpose: raw control characters inside
// strings, and form feed as whitespace.
static const QStringList acceptedBeyondJson {
        "n_string_unescaped_ctrl_char.json",
        "n_string_unescaped_tab.json",
        "n_structure_whitespace_formfeed.json",
};

// The public JSONTestSuite parsing cases: every y_ text reads, every n_ text fails unless our
// grammar accepts it on purpose, and i_ texts may go either way but must not crash.
class TestJsonTestSuite : public QObject
{
    Q_OBJECT

private slots:
    void parsing_data();
    void parsing();
};

void TestJsonTestSuite::parsing_data()
{
    QTest::addColumn<QString>("path");

    const QDir folder(QStringLiteral(KORVO_JSONTESTSUITE_DIR));
    if (!folder.exists())
        QSKIP("no copy of JSONTestSuite at " KORVO_JSONTESTSUITE_DIR);
    const QFileInfoList files = folder.entryInfoList({"*.json"}, QDir::Files, QDir::Name);
    for (const QFileInfo &file : files)
        QTest::newRow(qPrintable(file.fileName())) << file.filePath();
}

void TestJsonTestSuite::parsing()
{
    QFETCH(QString, path);

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // As the link delivers a message: one character per byte, null bytes included.
    const QString text = QString::fromLatin1(file.readAll());
    MessageFields fields;
    const bool accepted = parseMessage(text, fields);

    const QString name = QFileInfo(path).fileName();
    if (name.startsWith("y_"))
        QVERIFY(accepted);
    else if (name.startsWith("n_"))
        QCOMPARE(accepted, acceptedBeyondJson.contains(name));
}

QTEST_GUILESS_MAIN(TestJsonTestSuite)
#include "tst_jsontestsuite.moc"
