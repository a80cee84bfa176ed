// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestDatabase.h"
#include <library/server/PgDatabase.h>

#include <QTest>

#include <cmath>
#include <libpq-fe.h>
#include <limits>

class tst_PgDatabase : public QObject
{
    Q_OBJECT

private slots:
    void redactedConnectionStrings_data();
    void redactedConnectionStrings();
    void serversAndFiles_data();
    void serversAndFiles();
    void unreachableServerIsNamedWithoutPassword_data();
    void unreachableServerIsNamedWithoutPassword();

    void typedValuesRoundTrip();
    void copyInKeepsEveryValue();
    void figureNumbersAreUniqueWithoutCase();
    void transactionsAndSavepoints();
    void rowByRowStopsAtTheServersError();
    void terminatedConnectionIsReportedAsLost();
    void connectionsNameTheProgram();
};

void tst_PgDatabase::redactedConnectionStrings_data()
{
    QTest::addColumn<QString>("conninfo");
    QTest::addColumn<QString>("shown");
    QTest::newRow("uri user and password") << "postgresql://ann:s3cret@db.lab/figures?sslmode=require"
                                           << "postgresql://ann@db.lab/figures?sslmode=require";
    QTest::newRow("uri encoded password") << "postgres://ann:p%40ss%2Fw@db:5433/lab"
                                          << "postgres://ann@db:5433/lab";
    QTest::newRow("uri password parameter") << "postgresql://db/lab?user=ann&password=s3cret&sslmode=require"
                                            << "postgresql://db/lab?user=ann&sslmode=require";
    QTest::newRow("uri without password") << "postgresql://ann@db/lab"
                                          << "postgresql://ann@db/lab";
    QTest::newRow("pairs with quoted password") << "host=db password='a b\\'c' dbname=lab"
                                                << "host=db dbname=lab";
    QTest::newRow("pairs with spaced password") << "password = s3cret host=db"
                                                << "host=db";
    QTest::newRow("service") << "service=lab"
                             << "service=lab";
    // Settings that cannot be read safely: any part of them may be a password.
    QTest::newRow("uri password with an unencoded @") << "postgresql://pwuser:Zq9@Mk7@/lab"
                                                      << "(a malformed connection setting)";
    QTest::newRow("uri password with a /") << "postgresql://pwuser:Zq9/Mk7@db/lab"
                                           << "(a malformed connection setting)";
    QTest::newRow("double-quoted password") << "host=db password=\"Zq9 Mk7dq\" dbname=lab"
                                            << "host=db (a malformed connection setting)";
    QTest::newRow("unended quote, host after it") << "password='Zq9 Mk7 host=db"
                                                  << "(a malformed connection setting)";
}

void tst_PgDatabase::redactedConnectionStrings()
{
    QFETCH(QString, conninfo);
    QFETCH(QString, shown);
    QCOMPARE(pg::redacted(conninfo), shown);
}

void tst_PgDatabase::serversAndFiles_data()
{
    QTest::addColumn<QString>("location");
    QTest::addColumn<bool>("server");
    QTest::newRow("uri") << "postgresql://db/lab" << true;
    QTest::newRow("short uri") << "POSTGRES://db/lab" << true;
    QTest::newRow("service") << "service=lab" << true;
    QTest::newRow("pairs") << " host = /run/db dbname=lab" << true;
    QTest::newRow("install folder") << "/home/ann/kalvor" << false;
    QTest::newRow("relative file with =") << "./copy=old/system.mdb" << false;
    QTest::newRow("file") << "system.mdb" << false;
}

void tst_PgDatabase::serversAndFiles()
{
    QFETCH(QString, location);
    QFETCH(bool, server);
    QCOMPARE(pg::isConnectionString(location), server);
}

void tst_PgDatabase::unreachableServerIsNamedWithoutPassword_data()
{
    QTest::addColumn<QString>("conninfo");
    QTest::addColumn<QString>("named");
    QTest::newRow("uri") << "postgresql://ann:Geheim42@/lab?host=/nonexistent-taprell"
                         << "postgresql://ann@/lab?host=/nonexistent-taprell";
    QTest::newRow("uri password parameter") << "postgresql:///lab?host=/nonexistent-taprell&password=Geheim42"
                                            << "postgresql:///lab?host=/nonexistent-taprell";
    // libpq quotes the part of a URI it cannot decode: the password must not come through it.
    QTest::newRow("undecodable uri") << "postgresql://ann:Geheim42%zz@db/lab"
                                     << "postgresql://ann@db/lab";
    QTest::newRow("pairs") << "host=/nonexistent-taprell password=Geheim42 dbname=lab"
                           << "host=/nonexistent-taprell dbname=lab";
    QTest::newRow("bad port") << "host=/nonexistent-taprell port=Geheim42x password=Geheim42"
                              << "host=/nonexistent-taprell port=Geheim42x";
    // libpq quotes what it cannot read of these: no part of the password may come through.
    QTest::newRow("uri password with an unencoded @") << "postgresql://ann:Geheim42@Geheim42@/lab?host=/nonexistent"
                                                      << "(a malformed connection setting)";
    QTest::newRow("double-quoted password") << "host=/nonexistent-taprell password=\"Geheim42 Geheim42dq\""
                                            << "host=/nonexistent-taprell (a malformed connection setting)";
}

void tst_PgDatabase::unreachableServerIsNamedWithoutPassword()
{
    QFETCH(QString, conninfo);
    QFETCH(QString, named);
    pg::Connection db;
    const pg::Status status = db.open(conninfo);
    QVERIFY(!status);
    QVERIFY(!db.isOpen());
    QVERIFY2(status.error().message.contains(named), qPrintable(status.error().text()));
    QVERIFY(!status.error().serverMessage.isEmpty());
    QVERIFY(status.error().connectionLost);
    // "Geheim42x" is a port here, and stays; the password alone is taken out.
    QString text = status.error().text();
    text.remove(QStringLiteral("Geheim42x"));
    QVERIFY2(!text.contains(QStringLiteral("Geheim42")), qPrintable(text));
}

void tst_PgDatabase::typedValuesRoundTrip()
{
    REQUIRE_TEST_SERVER();
    TestDatabase server(TestDatabase::Schema::None);
    pg::Connection db = server.connect();
    QVERIFY(db.execute(QStringLiteral("CREATE TABLE v (n serial, t text, i bigint, d double precision, b boolean)")));
    pg::Statement insert;
    QVERIFY(insert.prepare(db, QStringLiteral("INSERT INTO v (t, i, d, b) VALUES ($1, $2, $3, $4)")));
    QCOMPARE(insert.parameterCount(), 4);

    const QStringList texts = {QStringLiteral("O'Connor's \"TAS\"; --"),
                               QStringLiteral("two\nlines\r\nand\ttab \\ end"),
                               QStringLiteral("Na₂O + K₂O 图版 🙂"), QString()};
    const QList<qint64> integers = {std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::min(), 0, -1};
    const QList<double> numbers = {0.1, 1.0 / 3.0, -1e-300, std::numeric_limits<double>::max()};
    const QList<QVariant> flags = {QVariant(true), QVariant(false), QVariant(), QVariant(true)};
    for (int r = 0; r < texts.size(); ++r) {
        if (texts[r].isNull()) {
            insert.bindNull(0);
        } else {
            insert.bind(0, QStringView(texts[r]));
        }
        insert.bind(1, integers[r]);
        insert.bind(2, numbers[r]);
        insert.bind(3, flags[r]);
        QVERIFY(insert.execute());
        QCOMPARE(insert.affectedRows(), 1);
        insert.reset();
    }

    pg::Statement select;
    QVERIFY(select.prepare(db, QStringLiteral("SELECT t, i, d, b FROM v WHERE n >= $1 ORDER BY n")));
    select.bind(0, qint64(1));
    QVERIFY(select.execute());
    QCOMPARE(select.columnName(2), QStringLiteral("d"));
    for (int r = 0; r < texts.size(); ++r) {
        QCOMPARE(select.step(), pg::Step::Row);
        QCOMPARE(select.isNull(0), texts[r].isNull());
        QCOMPARE(select.text(0), texts[r]);
        QCOMPARE(select.int64(1), integers[r]);
        QCOMPARE(select.value(1).typeId(), QMetaType::LongLong);
        QCOMPARE(select.real(2), numbers[r]); // exactly: the server prints doubles in full
        QCOMPARE(select.value(2), QVariant(numbers[r]));
        QCOMPARE(select.value(3), flags[r]);
    }
    QCOMPARE(select.step(), pg::Step::Done);
}

void tst_PgDatabase::copyInKeepsEveryValue()
{
    REQUIRE_TEST_SERVER();
    TestDatabase server(TestDatabase::Schema::None);
    pg::Connection db = server.connect();
    QVERIFY(db.execute(QStringLiteral("CREATE TABLE v (n int, t text, d double precision, b boolean)")));
    const QList<QByteArray> texts = {"back\\slash \\N", "line\nbreak\r\ttab", "", "'quoted'"};
    const QList<double> numbers = {0.1, -0.0, std::numeric_limits<double>::denorm_min(),
                                   std::numeric_limits<double>::infinity()};
    {
        pg::Transaction transaction;
        QVERIFY(transaction.begin(db));
        pg::CopyIn copy;
        QVERIFY(copy.begin(db, QStringLiteral("v"),
                           {QStringLiteral("n"), QStringLiteral("t"), QStringLiteral("d"), QStringLiteral("b")}));
        for (int r = 0; r < texts.size(); ++r) {
            copy.add(qint64(r));
            copy.addUtf8(texts[r]);
            copy.add(numbers[r]);
            copy.add(r % 2 == 0);
            QVERIFY(copy.endRow());
        }
        copy.add(qint64(4));
        copy.addNull();
        copy.addNull();
        copy.addNull();
        QVERIFY(copy.endRow());
        QVERIFY(copy.finish());
        QVERIFY(transaction.commit());
    }
    pg::Statement select;
    QVERIFY(select.prepare(db, QStringLiteral("SELECT t, d, b FROM v ORDER BY n")));
    QVERIFY(select.execute(pg::Fetch::RowByRow));
    for (int r = 0; r < texts.size(); ++r) {
        QCOMPARE(select.step(), pg::Step::Row);
        QCOMPARE(select.utf8(0), texts[r]);
        QVERIFY(!select.isNull(0));
        QCOMPARE(select.real(1), numbers[r]);
        QCOMPARE(std::signbit(select.real(1)), std::signbit(numbers[r]));
        QCOMPARE(select.boolean(2), r % 2 == 0);
    }
    QCOMPARE(select.step(), pg::Step::Row);
    QVERIFY(select.isNull(0) && select.isNull(1) && select.isNull(2));
    QCOMPARE(select.step(), pg::Step::Done);

    // A copy given up part way takes nothing with it.
    {
        pg::Transaction transaction;
        QVERIFY(transaction.begin(db));
        pg::CopyIn copy;
        QVERIFY(copy.begin(db, QStringLiteral("v"), {QStringLiteral("n")}));
        copy.add(qint64(99));
        QVERIFY(copy.endRow());
    }
    QCOMPARE(server.scalar(QStringLiteral("SELECT count(*) FROM v")), QStringLiteral("5"));
    QVERIFY(db.execute(QStringLiteral("SELECT 1")));
}

void tst_PgDatabase::figureNumbersAreUniqueWithoutCase()
{
    REQUIRE_TEST_SERVER();
    TestDatabase server;
    pg::Connection db = server.connect();
    pg::Statement insert;
    QVERIFY(insert.prepare(db, QStringLiteral("INSERT INTO picMain (th, tm, figName, grp, LB, X6, Vector) "
                                              "VALUES ($1, 'TAS', 'tas.gif', 1, 'B', $2, $3)")));
    insert.bind(0, QStringView(u"TAS-1"));
    insert.bind(1, QVariant(qlonglong(1))); // the windows hand yes/no values over as 1 and 0
    insert.bind(2, QVariant(false));
    QVERIFY(insert.execute());
    insert.reset();
    insert.bind(0, QStringView(u"tas-1"));
    insert.bind(1, QVariant(qlonglong(0)));
    insert.bind(2, QVariant(false));
    const pg::Status duplicate = insert.execute();
    QVERIFY(!duplicate);
    QCOMPARE(duplicate.error().sqlState, QStringLiteral("23505"));
    QVERIFY2(duplicate.error().serverMessage.contains(QStringLiteral("picmain_th_key")),
             qPrintable(duplicate.error().serverMessage));
    QVERIFY(!duplicate.error().connectionLost);

    pg::Statement find;
    QVERIFY(find.prepare(db, QStringLiteral("SELECT th, X6, Vector, Bitmap FROM picMain WHERE lower(th) = lower($1)")));
    find.bind(0, QStringView(u"Tas-1"));
    QVERIFY(find.execute());
    QCOMPARE(find.step(), pg::Step::Row);
    QCOMPARE(find.text(0), QStringLiteral("TAS-1"));
    QCOMPARE(find.value(1), QVariant(true));
    QCOMPARE(find.value(2), QVariant(false));
    QCOMPARE(find.value(3), QVariant(false)); // the default, as on the file
    QCOMPARE(find.columnName(1), QStringLiteral("x6"));
}

void tst_PgDatabase::transactionsAndSavepoints()
{
    REQUIRE_TEST_SERVER();
    TestDatabase server;
    pg::Connection db = server.connect();
    const auto insert = [&](int group) {
        return db.execute(QStringLiteral("INSERT INTO picType (grp, grpName) VALUES (%1, 'g')").arg(group));
    };
    const auto groups = [&] { return server.rows(QStringLiteral("SELECT grp FROM picType ORDER BY grp")); };

    {
        pg::Transaction outer;
        QVERIFY(outer.begin(db));
        QVERIFY(insert(1));
    } // not committed: rolled back
    QVERIFY(!db.inTransaction());
    QCOMPARE(groups().size(), 0);

    {
        pg::Transaction outer;
        QVERIFY(outer.begin(db));
        QVERIFY(insert(1));
        {
            pg::Transaction row;
            QVERIFY(row.begin(db)); // a savepoint
            QVERIFY(insert(2));
            QVERIFY(!insert(1)); // unique: the transaction fails
            QVERIFY(db.transactionFailed());
        } // back to the savepoint: the transaction goes on
        QVERIFY(!db.transactionFailed());
        {
            pg::Transaction row;
            QVERIFY(row.begin(db));
            QVERIFY(insert(3));
            QVERIFY(row.commit());
        }
        QVERIFY(outer.commit());
    }
    QCOMPARE(groups(), (QList<QStringList>{{QStringLiteral("1")}, {QStringLiteral("3")}}));

    // A failed statement makes COMMIT roll back: that is reported, not taken for success.
    pg::Transaction failing;
    QVERIFY(failing.begin(db));
    QVERIFY(insert(4));
    QVERIFY(!insert(1));
    const pg::Status commit = failing.commit();
    QVERIFY(!commit);
    QVERIFY(!failing.isActive());
    QCOMPARE(groups().size(), 2);
}

void tst_PgDatabase::rowByRowStopsAtTheServersError()
{
    REQUIRE_TEST_SERVER();
    TestDatabase server(TestDatabase::Schema::None);
    pg::Connection db = server.connect();
    pg::Statement select;
    QVERIFY(select.prepare(db, QStringLiteral("SELECT 10 / (5 - x) FROM generate_series(1, $1::int) x")));
    select.bind(0, qint64(8));
    QVERIFY(select.execute(pg::Fetch::RowByRow));
    int rows = 0;
    pg::Step step;
    while ((step = select.step()) == pg::Step::Row) {
        ++rows;
    }
    QCOMPARE(step, pg::Step::Error);
    QCOMPARE(rows, 4);
    QCOMPARE(select.error().error().sqlState, QStringLiteral("22012"));
    // The statement and the connection go on after the error.
    select.reset();
    select.bind(0, qint64(3));
    QVERIFY(select.execute(pg::Fetch::RowByRow));
    QCOMPARE(select.step(), pg::Step::Row);
    QCOMPARE(select.int64(0), 2);
    select.reset(); // drops the rows not read
    QVERIFY(db.execute(QStringLiteral("SELECT 1")));
}

void tst_PgDatabase::terminatedConnectionIsReportedAsLost()
{
    REQUIRE_TEST_SERVER();
    TestDatabase server;
    pg::Connection victim = server.connect();
    pg::Transaction transaction;
    QVERIFY(transaction.begin(victim));
    QVERIFY(victim.execute(QStringLiteral("INSERT INTO picType (grp) VALUES (7)")));
    server.exec(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(PQbackendPID(victim.handle())));
    const pg::Status status = transaction.commit();
    QVERIFY(!status);
    QVERIFY(status.error().connectionLost);
    QVERIFY(!status.error().serverMessage.isEmpty());
    QCOMPARE(server.scalar(QStringLiteral("SELECT count(*) FROM picType")), QStringLiteral("0"));
}

// The server's list of sessions names each by its program, unless the connection string names it.
void tst_PgDatabase::connectionsNameTheProgram()
{
    REQUIRE_TEST_SERVER();
    TestDatabase server(TestDatabase::Schema::None);
    const QString sql = QStringLiteral("SELECT application_name FROM pg_stat_activity WHERE pid = pg_backend_pid()");
    QCOMPARE(server.scalar(sql), QStringLiteral("tst_pgdatabase"));
    pg::Connection named;
    QVERIFY(named.open(server.conninfo() + QStringLiteral(" application_name=lab-admin")));
    QByteArray name;
    QVERIFY(named.execute(sql, &name));
    QCOMPARE(name, QByteArray("lab-admin"));
}

QTEST_GUILESS_MAIN(tst_PgDatabase)
#include "tst_pgdatabase.moc"
