#include <QtTest>

#include <QJsonArray>

#include "records/csvexport.h"
#include "records/linereport.h"
#include "records/recordkeys.h"
#include "records/serveraddress.h"
#include "support/flashrecord.h"

// What a line asks of its records, and how a server is named.
class TestLineReport : public QObject
{
    Q_OBJECT

private slots:
    void reportCounts();
    void csvQuotesWhatASpreadsheetNeeds();
    void serverUrls_data();
    void serverUrls();
};

void TestLineReport::reportCounts()
{
    // Station a: A passes first time; B fails at Erase, then passes; C fails at Transfer.
    // Station b: A again (its first flash there), and a flash without an identity.
    const QVector<QJsonObject> records = {FlashRecord("A", "a", "success", 0, 20),
                                          FlashRecord("B", "a", "failed", 10, 5, "aa", "[Flash Hanlder] Erase failed"),
                                          FlashRecord("B", "a", "success", 20, 40),
                                          FlashRecord("C", "a", "failed", 30, 8, "aa", "[Flash Hanlder] Flash failed"),
                                          FlashRecord("A", "b", "success", 40, 30),
                                          FlashRecord("", "b", "failed", 45, 1, "aa", "[Flash Hanlder] Erase failed"),
                                          FlashRecord("D", "a", "skipped", 50, 0)};
    const LineReport report(records);
    const LineReport::Figures &a = report.stations().value("a"), &b = report.stations().value("b"), &all = report.all();
    QCOMPARE(report.stations().keys(), QStringList({"a", "b"}));
    QCOMPARE(QVector<int>({a.units, a.successes, b.units, b.successes, all.units, all.successes}),
             QVector<int>({3, 2, 2, 1, 4, 3}));
    QCOMPARE(QVector<double>({a.firstPassYield, b.firstPassYield, all.firstPassYield}),
             QVector<double>({1.0 / 3, 0.5, 0.25}));
    // a: 3 units from 06:00:00 to 06:30:08.
    QCOMPARE(a.unitsPerHour, 3 * 3600.0 / (30 * 60 + 8));
    QCOMPARE(QVector<double>({a.medianFlashSeconds, b.medianFlashSeconds, all.medianFlashSeconds}),
             QVector<double>({30.0, 30.0, 30.0}));
    QCOMPARE(all.failuresByStep.value("[Flash Hanlder] Erase failed"), 2);
    QCOMPARE(a.failuresByStep.value("[Flash Hanlder] Flash failed"), 1);
    const QJsonObject json = report.toJson();
    QCOMPARE(json["stations"].toObject()["b"].toObject()["first_pass_yield"].toDouble(), 0.5);
    QCOMPARE(json["all"].toObject()["units"].toInt(), 4);
    QVERIFY(LineReport({}).toJson()["all"].toObject()["first_pass_yield"].isNull());
}

void TestLineReport::csvQuotesWhatASpreadsheetNeeds()
{
    QJsonObject record = FlashRecord("SN,1", "line \"3\"", "failed", 0, 1.5, "aa", "Erase failed\nagain");
    record[Key::BAUD] = 115200;
    const QStringList rows = RecordsCsv({record}).split("\r\n");
    QCOMPARE(rows.size(), 3);
    QVERIFY(rows.at(0).startsWith("id,unit,station,operator,operation,port,baud,file,first,last,size,crc32,sha256,"));
    QCOMPARE(rows.at(1).section(',', 1, 7), QString("\"SN,1\",\"line \"\"3\"\"\",,flash,,115200"));
    QVERIFY(rows.at(1).contains(",1.5,failed,\"Erase failed\nagain\","));
    // A scanned id that reads like a formula stays text in a spreadsheet.
    QCOMPARE(RecordsCsv({FlashRecord("=1+2", "-3", "success", 0, 1.5, "aa")}).split("\r\n").at(1).section(',', 1, 2),
             QString("'=1+2,'-3"));
}

void TestLineReport::serverUrls_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("name");
    QTest::newRow("all parts") << "postgresql://line:s%40cret@db.example:5433/records"
                               << "postgresql://line@db.example:5433/records";
    QTest::newRow("socket folder") << "postgres://varnholt@/line?host=/run/pg"
                                   << "postgres://varnholt@/line?host=/run/pg";
    QTest::newRow("no database") << "postgresql://db.example"
                                 << "";
    QTest::newRow("a path for a name") << "postgresql://db.example/a/b"
                                       << "";
    QTest::newRow("no host") << "postgresql:///line"
                             << "";
}

void TestLineReport::serverUrls()
{
    QFETCH(QString, url);
    QFETCH(QString, name);
    ServerAddress address;
    QString error;
    QCOMPARE(address.read(url, &error), !name.isEmpty());
    QCOMPARE(address.name(), name);
    QVERIFY2(name.isEmpty() == error.contains("cannot read the server's URL") && !error.contains("cret"),
             qPrintable(error));
}

QTEST_GUILESS_MAIN(TestLineReport)
#include "tst_linereport.moc"
