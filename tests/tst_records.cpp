#include <QtTest>

#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>

#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "records/csvexport.h"
#include "records/linereport.h"
#include "records/localstore.h"
#include "records/recordkeeper.h"
#include "records/recordkeys.h"
#include "records/recordschema.h"
#include "records/serveraddress.h"
#include "support/postgresserver.h"

namespace {

const QDateTime SHIFT_START = QDateTime(QDate(2026, 12, 8), QTime(6, 0), Qt::UTC);

// A flash record as the command line writes it, started minutes after the shift began.
QJsonObject Flash(const QString &unit, const QString &station, const QString &result, int minutes,
                  double seconds = 30, const QString &sha256 = "aa", const QString &failedStep = QString())
{
    const QDateTime started = SHIFT_START.addSecs(minutes * 60);
    return {{Key::ID, QUuid::createUuid().toString(QUuid::WithoutBraces)},
            {Key::UNIT, unit},
            {Key::STATION, station},
            {Key::OPERATION, "flash"},
            {Key::IMAGE, QJsonObject{{Key::SHA256, sha256}}},
            {Key::STARTED, RecordTimeText(started)},
            {Key::FINISHED, RecordTimeText(started.addMSecs(qint64(seconds * 1000)))},
            {Key::DURATION, seconds},
            {Key::RESULT, result},
            {Key::FAILED_STEP, failedStep.isEmpty() ? QJsonValue() : QJsonValue(failedStep)}};
}

// The test's own look at a database, beside the tool's connections.
struct Peek {
    explicit Peek(const QString &driver) : name(QUuid::createUuid().toString()) { db = QSqlDatabase::addDatabase(driver, name); }
    ~Peek()
    {
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }
    QVariant value(const QString &statement)
    {
        QSqlQuery query(db);
        return query.exec(statement) && query.next() ? query.value(0) : QVariant("failed: " + query.lastError().text());
    }
    bool run(const QString &statement) { return QSqlQuery(db).exec(statement); }
    QString name;
    QSqlDatabase db;
};

} // namespace

// The records' databases: the station's SQLite file, a real PostgreSQL server of the
// test's own, sending between them, and what a line asks of them.
class TestRecords : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void olderDatabaseIsBroughtForward();
    void unusableDatabaseIsRefused_data();
    void unusableDatabaseIsRefused();
    void aRecordIsCommittedWhole();
    void twoWritersKeepEveryRecord();
    void serverUrls_data();
    void serverUrls();
    void recordsWaitAndReachTheServerOnce();
    void sendCutMidwayIsResumed();
    void silentServerIsGivenUp();
    void guardFindsTheImageTheUnitHolds();
    void reportCounts();
    void csvQuotesWhatASpreadsheetNeeds();

private:
    RecordsSetup setupWith(const QStringList &databases);
    int serverCount(const QString &where = "TRUE");

    QTemporaryDir folder;
    PostgresServer server;
};

void TestRecords::initTestCase()
{
    QString error;
    QVERIFY2(server.start(&error), qPrintable(error));
}

RecordsSetup TestRecords::setupWith(const QStringList &databases)
{
    RecordsSetup setup;
    setup.databases = databases;
    return setup;
}

int TestRecords::serverCount(const QString &where)
{
    Peek peek("QPSQL");
    peek.db.setHostName(server.socketFolder());
    peek.db.setUserName("postgres");
    peek.db.setDatabaseName("postgres");
    return peek.db.open() ? peek.value("SELECT COUNT(*) FROM records WHERE " + where).toInt() : -1;
}

void TestRecords::olderDatabaseIsBroughtForward()
{
    const QString path = folder.filePath("old.sqlite");
    {
        Peek peek("QSQLITE");
        peek.db.setDatabaseName(path);
        QVERIFY(peek.db.open());
        QVERIFY(peek.run("CREATE TABLE schema_version (version INTEGER NOT NULL)"));
        QVERIFY(peek.run("INSERT INTO schema_version VALUES (1)"));
        QVERIFY(peek.run("CREATE TABLE records (id TEXT PRIMARY KEY, unit TEXT, station TEXT NOT NULL, operator TEXT, "
                         "operation TEXT NOT NULL, result TEXT NOT NULL, sha256 TEXT, started TEXT NOT NULL, "
                         "finished TEXT NOT NULL, record TEXT NOT NULL)"));
        QVERIFY(peek.run("INSERT INTO records VALUES ('old', 'SN1', 's', NULL, 'flash', 'success', 'aa', "
                         "'2026-01-01T00:00:00.000Z', '2026-01-01T00:00:30.000Z', '{\"id\":\"old\",\"unit\":\"SN1\"}')"));
    }
    LocalStore store;
    QString error;
    QVERIFY2(store.open(path, &error), qPrintable(error));
    QVERIFY2(store.add(Flash("SN2", "s", "success", 1), "server", &error), qPrintable(error));
    QVector<QJsonObject> records;
    QVERIFY(store.select(RecordFilter(), &records, &error));
    QCOMPARE(records.size(), 2);
    QCOMPARE(records.first().value(Key::UNIT).toString(), QString("SN1"));
    int waiting = 0;
    QVERIFY(store.waitingCount("server", &waiting, &error) && waiting == 1);

    Peek peek("QSQLITE");
    peek.db.setDatabaseName(path);
    QVERIFY(peek.db.open() && peek.run("UPDATE schema_version SET version = 99"));
    LocalStore newer;
    QVERIFY(!newer.open(path, &error));
    QVERIFY2(error.contains(path) && error.contains("version 99, newer than this Varnholt's 2"), qPrintable(error));
}

void TestRecords::unusableDatabaseIsRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("not a database") << "garbage" << "file is not a database";
    QTest::newRow("a folder in its place") << "folder" << "it is not a file";
    QTest::newRow("a file for its folder") << "under a file" << "cannot make its folder";
    QTest::newRow("read-only") << "read-only" << "readonly database";
}

void TestRecords::unusableDatabaseIsRefused()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    if (kind == "read-only" && geteuid() == 0)
        QSKIP("root writes to a read-only file");
    QString path = folder.filePath(kind + ".sqlite");
    QFile file(path);
    if (kind == "garbage" || kind == "under a file")
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(QByteArray(4096, 'x')) == 4096);
    file.close();
    if (kind == "folder")
        QVERIFY(QDir().mkpath(path));
    if (kind == "under a file")
        path += "/records.sqlite";
    if (kind == "read-only") {
        LocalStore made;
        QString ignored;
        QVERIFY(made.open(path, &ignored));
        QVERIFY(file.setPermissions(QFile::ReadOwner));
    }
    LocalStore store;
    QString error;
    QVERIFY(!store.open(path, &error));
    QVERIFY2(error.startsWith("the database " + QDir::toNativeSeparators(path) + " cannot be used")
                 && error.contains(reason), qPrintable(error));
}

// A trigger that fails the second half of the transaction leaves no first half behind.
void TestRecords::aRecordIsCommittedWhole()
{
    const QString path = folder.filePath("whole.sqlite");
    LocalStore store;
    QString error;
    QVERIFY(store.open(path, &error));
    Peek peek("QSQLITE");
    peek.db.setDatabaseName(path);
    QVERIFY(peek.db.open());
    QVERIFY(peek.run("CREATE TRIGGER refuse AFTER INSERT ON outbox BEGIN SELECT RAISE(ABORT, 'disk gone'); END"));
    QVERIFY(!store.add(Flash("SN1", "s", "success", 0), "server", &error));
    QVERIFY2(error.contains("disk gone"), qPrintable(error));
    QCOMPARE(peek.value("SELECT COUNT(*) FROM records").toInt(), 0);
    QVERIFY(store.add(Flash("SN1", "s", "success", 0), QString(), &error));
    QCOMPARE(peek.value("SELECT COUNT(*) FROM records").toInt(), 1);
}

// Two runs on one station write to one file at the same moment, each its own connection.
void TestRecords::twoWritersKeepEveryRecord()
{
    const QString path = folder.filePath("busy.sqlite");
    constexpr int EACH = 150;
    std::atomic<int> kept{0};
    const auto writer = [&](const QString &station) {
        LocalStore store;
        QString error;
        if (!store.open(path, &error))
            return;
        for (int i = 0; i < EACH; ++i)
            kept += store.add(Flash(QString("SN%1").arg(i), station, "success", i), "server", &error) ? 1 : 0;
    };
    std::thread first(writer, "a"), second(writer, "b");
    first.join();
    second.join();
    QCOMPARE(kept.load(), 2 * EACH);
    LocalStore store;
    QString error;
    QVector<QJsonObject> records;
    QVERIFY(store.open(path, &error) && store.select(RecordFilter(), &records, &error));
    QCOMPARE(records.size(), 2 * EACH);
}

void TestRecords::serverUrls_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("name");
    QTest::newRow("all parts") << "postgresql://line:s%40cret@db.example:5433/records" << "postgresql://line@db.example:5433/records";
    QTest::newRow("socket folder") << "postgres://varnholt@/line?host=/run/pg" << "postgres://varnholt@/line?host=/run/pg";
    QTest::newRow("no database") << "postgresql://db.example" << "";
    QTest::newRow("a path for a name") << "postgresql://db.example/a/b" << "";
    QTest::newRow("no host") << "postgresql:///line" << "";
}

void TestRecords::serverUrls()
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

void TestRecords::recordsWaitAndReachTheServerOnce()
{
    QString error;
    QVERIFY2(server.stop(&error), qPrintable(error));
    const RecordsSetup setup = setupWith({folder.filePath("forward.sqlite"), server.url()});
    {
        RecordKeeper keeper;
        QVERIFY2(keeper.open(setup, &error), qPrintable(error));
        QVERIFY(keeper.keep(Flash("SN1", "s", "success", 0), &error) && keeper.keep(Flash("SN2", "s", "success", 1), &error));
        QCOMPARE(keeper.sendWaiting(), 2);
        const QString line = keeper.waitingLine();
        QVERIFY2(line.startsWith("2 records wait to be sent: the server postgresql://postgres@/postgres?host=")
                     && line.endsWith("the next run or \"varnholt-cli sync\" sends them"), qPrintable(line));
    }
    QVERIFY2(server.start(&error), qPrintable(error));
    for (int run = 0; run < 2; ++run) {
        RecordKeeper keeper;
        QVERIFY(keeper.open(setup, &error));
        QVERIFY2(keeper.sendWaiting() == 0, qPrintable(keeper.serverProblem()));
        QCOMPARE(keeper.waitingLine(), QString());
        QCOMPARE(serverCount("unit IN ('SN1', 'SN2') AND station = 's'"), 2);
    }
}

// The server refuses the second of three records; then one reached it but its answer was
// lost. Each record still ends up there once.
void TestRecords::sendCutMidwayIsResumed()
{
    QString error;
    const RecordsSetup setup = setupWith({folder.filePath("cut.sqlite"), server.url()});
    Peek peek("QPSQL");
    peek.db.setHostName(server.socketFolder());
    peek.db.setUserName("postgres");
    peek.db.setDatabaseName("postgres");
    QVERIFY(peek.db.open());
    QVERIFY(peek.run("CREATE FUNCTION refuse() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'cut'; END $$ LANGUAGE plpgsql"));
    QVERIFY(peek.run("CREATE TRIGGER refuse BEFORE INSERT ON records FOR EACH ROW WHEN (NEW.unit = 'CUT2') "
                     "EXECUTE FUNCTION refuse()"));
    const QJsonObject third = Flash("CUT3", "s", "success", 3);
    {
        RecordKeeper keeper;
        QVERIFY(keeper.open(setup, &error));
        for (const QJsonObject &record : {Flash("CUT1", "s", "success", 1), Flash("CUT2", "s", "success", 2), third})
            QVERIFY(keeper.keep(record, &error));
        QCOMPARE(keeper.sendWaiting(), 2);
        QVERIFY2(keeper.waitingLine().contains("2 records wait") && keeper.waitingLine().contains("cut"),
                 qPrintable(keeper.waitingLine()));
    }
    QCOMPARE(serverCount("unit LIKE 'CUT%'"), 1);
    QVERIFY(peek.run("DROP TRIGGER refuse ON records"));
    QVERIFY(peek.run(QString("INSERT INTO records (id, station, operation, result, started, finished, record) VALUES "
                             "('%1', 's', 'flash', 'success', now(), now(), '{}')")
                         .arg(third.value(Key::ID).toString())));
    RecordKeeper keeper;
    QVERIFY(keeper.open(setup, &error));
    QCOMPARE(keeper.sendWaiting(), 0);
    QCOMPARE(serverCount("unit LIKE 'CUT%' OR record = '{}'"), 3);
}

// A server that takes the connection and never says a word: the run goes on, and the line
// names the server.
void TestRecords::silentServerIsGivenUp()
{
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    QVERIFY(::bind(listener, reinterpret_cast<sockaddr *>(&address), length) == 0 && ::listen(listener, 4) == 0
            && ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length) == 0);
    const QString url = QString("postgresql://line@127.0.0.1:%1/records").arg(ntohs(address.sin_port));
    RecordKeeper keeper;
    QString error;
    QVERIFY(keeper.open(setupWith({folder.filePath("silent.sqlite"), url}), &error));
    QVERIFY(keeper.keep(Flash("S1", "s", "success", 0), &error));
    QCOMPARE(keeper.sendWaiting(), 1);
    ::close(listener);
    QVERIFY2(keeper.waitingLine().startsWith("1 record waits to be sent: the server " + url + ": ")
                 && keeper.waitingLine().contains("timeout expired"), qPrintable(keeper.waitingLine()));
}

void TestRecords::guardFindsTheImageTheUnitHolds()
{
    QString error;
    RecordKeeper local, both;
    QVERIFY(local.open(setupWith({folder.filePath("guard.sqlite")}), &error));
    QVERIFY(both.open(setupWith({folder.filePath("guard-other.sqlite"), server.url()}), &error));
    const QJsonObject held = Flash("G1", "s", "success", 1, 30, "aa");
    QJsonObject erase = Flash("G2", "s", "success", 2), verify = Flash("G1", "s", "success", 3);
    erase[Key::OPERATION] = "erase";
    verify[Key::OPERATION] = "verify";
    for (const QJsonObject &record : {held, Flash("G2", "s", "success", 1, 30, "aa"), erase, verify,
                                      Flash("G3", "s", "success", 1, 30, "aa"), Flash("G3", "s", "failed", 2, 30, "aa"),
                                      Flash("G4", "s", "success", 1, 30, "bb")})
        QVERIFY(local.keep(record, &error));
    QCOMPARE(local.heldImage("G1", "aa"), held);
    QVERIFY(local.heldImage("G2", "aa").isEmpty());
    QVERIFY(local.heldImage("G3", "aa").isEmpty());
    QVERIFY(local.heldImage("G4", "aa").isEmpty());
    // Another station's flash, known only to the server.
    const QJsonObject elsewhere = Flash("G5", "other", "success", 1, 30, "aa");
    QVERIFY(both.keep(elsewhere, &error) && both.sendWaiting() == 0);
    RecordKeeper fresh;
    QVERIFY(fresh.open(setupWith({folder.filePath("guard-fresh.sqlite"), server.url()}), &error));
    QCOMPARE(fresh.heldImage("G5", "aa"), elsewhere);
}

void TestRecords::reportCounts()
{
    // Station a: A passes first time; B fails at Erase, then passes; C fails at Transfer.
    // Station b: A again (its first flash there), and a flash without an identity.
    const QVector<QJsonObject> records = {
        Flash("A", "a", "success", 0, 20), Flash("B", "a", "failed", 10, 5, "aa", "[Flash Hanlder] Erase failed"),
        Flash("B", "a", "success", 20, 40), Flash("C", "a", "failed", 30, 8, "aa", "[Flash Hanlder] Flash failed"),
        Flash("A", "b", "success", 40, 30), Flash("", "b", "failed", 45, 1, "aa", "[Flash Hanlder] Erase failed"),
        Flash("D", "a", "skipped", 50, 0)};
    const LineReport report(records);
    const LineReport::Figures &a = report.stations().value("a"), &b = report.stations().value("b"), &all = report.all();
    QCOMPARE(report.stations().keys(), QStringList({"a", "b"}));
    QCOMPARE(QVector<int>({a.units, a.successes, b.units, b.successes, all.units, all.successes}),
             QVector<int>({3, 2, 2, 1, 4, 3}));
    QCOMPARE(a.firstPassYield, 1.0 / 3);
    QCOMPARE(b.firstPassYield, 0.5);
    QCOMPARE(all.firstPassYield, 0.25);
    // a: 3 units from 06:00:00 to 06:30:08.
    QCOMPARE(a.unitsPerHour, 3 * 3600.0 / (30 * 60 + 8));
    QCOMPARE(a.medianFlashSeconds, 30.0);
    QCOMPARE(all.medianFlashSeconds, 30.0);
    QCOMPARE(b.medianFlashSeconds, 30.0);
    QCOMPARE(all.failuresByStep.value("[Flash Hanlder] Erase failed"), 2);
    QCOMPARE(a.failuresByStep.value("[Flash Hanlder] Flash failed"), 1);
    const QJsonObject json = report.toJson();
    QCOMPARE(json["stations"].toObject()["b"].toObject()["first_pass_yield"].toDouble(), 0.5);
    QCOMPARE(json["all"].toObject()["units"].toInt(), 4);
    QVERIFY(LineReport({}).toJson()["all"].toObject()["first_pass_yield"].isNull());
}

void TestRecords::csvQuotesWhatASpreadsheetNeeds()
{
    QJsonObject record = Flash("SN,1", "line \"3\"", "failed", 0, 1.5, "aa", "Erase failed\nagain");
    record[Key::BAUD] = 115200;
    const QStringList rows = RecordsCsv({record}).split("\r\n");
    QCOMPARE(rows.size(), 3);
    QVERIFY(rows.at(0).startsWith("id,unit,station,operator,operation,port,baud,file,first,last,size,crc32,sha256,"));
    QCOMPARE(rows.at(1).section(',', 1, 7), QString("\"SN,1\",\"line \"\"3\"\"\",,flash,,115200"));
    QVERIFY(rows.at(1).contains(",1.5,failed,\"Erase failed\nagain\","));
}

QTEST_GUILESS_MAIN(TestRecords)
#include "tst_records.moc"
