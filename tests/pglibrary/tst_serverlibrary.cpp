// SPDX-License-Identifier: GPL-3.0-or-later
// A figure library on a server, as a lab shares it: two programs editing it at once, a connection
// that goes away in the middle of a save or of its COMMIT, a server that cannot be reached, texts
// the server cannot hold, and the statements of the file as the server takes them.
#include "TempLibrary.h"
#include <catalogue/CatalogueEditor.h>
#include <figuredata/PicDataEditor.h>
#include <groups/GroupEditor.h>
#include <labels/LabelEditor.h>
#include <library/server/ServerEngine.h>
#include <library/store/Stores.h>
#include <widgets/Notices.h>

#include <QLocalSocket>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <atomic>

using namespace Qt::StringLiterals;

namespace {

// A TCP proxy on 127.0.0.1 in front of the test server's Unix socket, in a thread of its own (the
// library's calls block the test's thread). Once armed it ends the connection that sends the next
// COMMIT: before passing it on (the server rolls the save back), or when the server has answered
// it, without passing the answer on (the save is kept, the program cannot know); and then, if
// asked, it takes no more connections (nobody can ask the server).
class CommitCutter : public QThread
{
public:
    enum class Cut
    {
        BeforeTheServer,
        AfterTheAnswer,
        AfterTheAnswerAndGone,
    };

    CommitCutter()
    {
        start();
        m_ready.acquire();
    }
    ~CommitCutter() override
    {
        quit();
        wait();
    }
    quint16 port() const { return m_port; }
    void arm(Cut cut)
    {
        m_cut = cut;
        m_armed = true;
    }
    bool hasCut() const { return m_hasCut; }

protected:
    void run() override
    {
        QTcpServer server;
        server.listen(QHostAddress::LocalHost);
        m_port = server.serverPort();
        connect(&server, &QTcpServer::newConnection, &server, [&] {
            while (QTcpSocket *client = server.nextPendingConnection()) {
                pass(client, server);
            }
        });
        m_ready.release();
        exec();
    }

private:
    void pass(QTcpSocket *client, QTcpServer &server)
    {
        auto *upstream = new QLocalSocket(client);
        upstream->connectToServer(qEnvironmentVariable("PGHOST") + u"/.s.PGSQL."_s + qEnvironmentVariable("PGPORT"));
        if (!upstream->waitForConnected(10000)) {
            client->abort();
            client->deleteLater();
            return;
        }
        auto commitPassed = std::make_shared<bool>(false);
        const auto cut = [this, client, upstream] {
            m_hasCut = true;
            upstream->abort();
            client->abort();
        };
        // A simple query "COMMIT", as libpq sends it: type, length, text.
        static const QByteArray commit("Q\0\0\0\x0b"
                                       "COMMIT\0",
                                       12);
        connect(client, &QTcpSocket::readyRead, client, [=, this] {
            const QByteArray data = client->readAll();
            if (m_armed && data.contains(commit)) {
                m_armed = false;
                if (m_cut == Cut::BeforeTheServer) {
                    cut();
                    return;
                }
                *commitPassed = true;
            }
            upstream->write(data);
        });
        connect(upstream, &QLocalSocket::readyRead, client, [=, this, &server] {
            const QByteArray data = upstream->readAll();
            if (*commitPassed) {
                if (m_cut == Cut::AfterTheAnswerAndGone) {
                    server.close();
                }
                cut();
                return;
            }
            client->write(data);
        });
        connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
        connect(upstream, &QLocalSocket::disconnected, client, &QTcpSocket::disconnectFromHost);
    }

    QSemaphore m_ready;
    std::atomic<quint16> m_port = 0;
    std::atomic<Cut> m_cut = Cut::BeforeTheServer;
    std::atomic<bool> m_armed = false;
    std::atomic<bool> m_hasCut = false;
};

// One edit in one of the four lists, loaded from the library: how to save it, whether the row
// still has its mark, and what the library holds in the edited field. The field is one the list
// edits: th, tm, figName or Comment in the catalogue, grpName, X in the points, Lbl in the labels.
struct ListEdit
{
    std::function<Status()> save;
    std::function<bool()> marked;
    QString stored; // reads the field of the edited record
    int row = 0;    // 1-based, as errors name it
};

void loaded(const Status &status)
{
    if (!status) {
        qFatal("cannot load the list: %s", qPrintable(status.error().details()));
    }
}

ListEdit editOf(const QString &list, mTaprell &taprell, const QString &field, const QString &text)
{
    ListEdit edit;
    if (list == u"catalogue"_s) {
        auto editor = std::make_shared<CatalogueEditor>(taprell);
        loaded(editor->load(FigureKind::Rectangular));
        QList<QString> cells = editor->model().row(0).cells;
        const QString tm = cells[CatalogueEditor::Tm];
        const int column = QHash<QString, int>{{u"th"_s, CatalogueEditor::Th},
                                               {u"tm"_s, CatalogueEditor::Tm},
                                               {u"figName"_s, CatalogueEditor::FigName},
                                               {u"Comment"_s, CatalogueEditor::Comment}}
                               .value(field);
        cells[column] = text;
        editor->changeRow(0, cells);
        edit.save = [editor] { return editor->save(); };
        edit.marked = [editor] { return editor->model().cell(0, 0).endsWith(u'*'); };
        edit.stored = u"select %1 from picMain where tm = '%2'"_s.arg(field, tm);
        edit.row = 1;
    } else if (list == u"groups"_s) {
        auto editor = std::make_shared<GroupEditor>(taprell);
        loaded(editor->load());
        editor->setCurrentRow(0);
        edit.stored = u"select grpName from picType where grp = %1"_s.arg(editor->model().cell(0, 0));
        editor->changeCurrent(text);
        edit.save = [editor] { return editor->save(); };
        edit.marked = [editor] { return editor->model().cell(0, 0).endsWith(u'*'); };
        edit.row = 1;
    } else if (list == u"points"_s) {
        auto editor = std::make_shared<PicDataEditor>(taprell);
        loaded(editor->load(u"B002"_s));
        editor->chooseRow(1);
        editor->setSnapshot(PicDataEditor::XField, editor->model()->cell(1, PicDataEditor::XField));
        editor->commitField(PicDataEditor::XField, text);
        edit.save = [editor] { return editor->save(); };
        edit.marked = [editor] { return editor->model()->cell(1, 0).endsWith(u'*'); };
        edit.stored = u"select X from pData where th = 'B002' and ID = 2"_s;
        edit.row = 2;
    } else {
        auto editor = std::make_shared<LabelEditor>(taprell);
        loaded(editor->load(u"B002"_s));
        editor->chooseRow(1);
        editor->setSnapshot(3, editor->rowTexts(1).name);
        editor->commitField(3, text);
        edit.save = [editor] { return editor->save(); };
        edit.marked = [editor] { return editor->model().cell(1, 0).endsWith(u'*'); };
        edit.stored = u"select Lbl from picLable where th = 'B002' and ID = 2"_s;
        edit.row = 2;
    }
    return edit;
}

} // namespace

Q_DECLARE_METATYPE(CommitCutter::Cut)

class TestServerLibrary : public QObject
{
    Q_OBJECT

    // Commits an edit of box i in the current row as the label window does.
    static bool edit(LabelEditor &editor, int box, const QString &text)
    {
        const LabelEditor::BoxTexts t = editor.rowTexts(editor.currentRow());
        editor.setSnapshot(box, box == 1 ? t.x : box == 2 ? t.y : t.name);
        return editor.commitField(box, text);
    }

    // The server process behind the library's connection: the one other connection to the test
    // database (the test's own reads come and go).
    static QString backendOf(const TempLibrary &lib)
    {
        return lib.scalar(u"select pid from pg_stat_activity where datname = current_database() "
                          "and pid <> pg_backend_pid()"_s);
    }
    static void terminate(const TempLibrary &lib, const QString &backend)
    {
        QCOMPARE(lib.scalar(u"select pg_terminate_backend(%1)"_s.arg(backend)), u"1"_s);
    }

private slots:
    void initTestCase()
    {
        // Every library of this program lives on the test server.
        qputenv("TAPRELL_TEST_LIBRARY", "server");
    }

    void theLibrarySettingChoosesTheServer()
    {
        REQUIRE_TEST_SERVER();
        TempLibrary lib;
        QCOMPARE(lib.taprell.libraryLocation(), lib.location());
        QVERIFY(lib.taprell.openLibrary());
        QVERIFY(lib.taprell.library().isServer());
        // Without the setting the file under the install path is the library again.
        lib.settings.setValue(u"Venmarod Software"_s, u"Kalvor"_s, u"Library"_s, QString());
        QCOMPARE(lib.taprell.libraryLocation(), lib.libraryFile());
        QVERIFY(lib.taprell.openLibrary());
        QVERIFY(!lib.taprell.library().isServer());
    }

    // In the message and in the window: the server without its password, and nothing of a
    // setting that cannot be read safely but the host.
    void anUnreachableServerIsNamedWithoutItsPassword_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("named");
        QTest::newRow("uri") << u"postgresql://lab:s3cret@/figures?host=/nonexistent-taprell-socket"_s
                             << u"/nonexistent-taprell-socket"_s;
        QTest::newRow("uri password with an unencoded @")
            << u"postgresql://lab:s3cret@s3cret@/figures?host=/nonexistent-taprell-socket"_s
            << u"(a malformed connection setting)"_s;
        QTest::newRow("double-quoted password")
            << u"host=/nonexistent-taprell-socket password=\"s3cret s3cret\""_s
            << u"host=/nonexistent-taprell-socket (a malformed connection setting)"_s;
    }
    void anUnreachableServerIsNamedWithoutItsPassword()
    {
        QFETCH(QString, setting);
        QFETCH(QString, named);
        REQUIRE_TEST_SERVER();
        TempLibrary lib;
        lib.settings.setValue(u"Venmarod Software"_s, u"Kalvor"_s, u"Library"_s, setting);
        LabelEditor editor(lib.taprell);
        const Status loaded = editor.load(u"B001"_s);
        QVERIFY(!loaded);
        QCOMPARE(editor.model().size(), 0);
        QVERIFY2(loaded.error().message.contains(named), qPrintable(loaded.error().message));
        QVERIFY(!loaded.error().details().contains(u"s3cret"_s));
        libraryProblem(lib.dialogs, loaded.error(), nullptr);
        QCOMPARE(lib.dialogs.shown.size(), 1);
        QVERIFY(lib.dialogs.shown.first().text.contains(named));
        QVERIFY(!lib.dialogs.shown.first().text.contains(u"s3cret"_s));
        QVERIFY(!lib.dialogs.shown.first().details.contains(u"s3cret"_s));
    }

    // A member whose role may only read: the save says the server refused it and gives the
    // server's reason, not that a file is read-only.
    void aRoleWithoutWriteRightsIsToldTheServerRefused()
    {
        REQUIRE_TEST_SERVER();
        const QString role = u"taprell_reader_%1"_s.arg(QCoreApplication::applicationPid());
        const auto asAdministrator = [](const QString &sql) {
            pg::Connection db;
            QVERIFY(db.open(TestDatabase::server()));
            QVERIFY(db.execute(sql));
        };
        asAdministrator(u"DROP ROLE IF EXISTS %1; CREATE ROLE %1 LOGIN"_s.arg(role));
        {
            TempLibrary lib;
            lib.exec(u"GRANT SELECT ON picMain, picType, pData, picLable, taprell_meta TO %1"_s.arg(role));
            lib.settings.setValue(u"Venmarod Software"_s, u"Kalvor"_s, u"Library"_s,
                                  lib.server->conninfo() + u" user="_s + role);
            const ListEdit edit = editOf(u"labels"_s, lib.taprell, u"Lbl"_s, u"mine"_s);
            const Status saved = edit.save();
            QVERIFY(!saved);
            QCOMPARE(saved.error().kind, LibraryError::Kind::WriteRefused);
            QVERIFY2(saved.error().message.contains(u"服务器拒绝写入"_s) &&
                         saved.error().message.contains(u"permission denied for table piclable"_s),
                     qPrintable(saved.error().message));
            QVERIFY(!saved.error().details().contains(u"文件"_s));
            QVERIFY(edit.marked());
        }
        asAdministrator(u"DROP ROLE %1"_s.arg(role));
    }

    // Two programs take turns on one label; each save starts from what the other stored, and a
    // save from a list the other has overtaken is refused with the field named, never stored.
    void alternatingSavesOfTwoProgramsLoseNoUpdate()
    {
        REQUIRE_TEST_SERVER();
        TempLibrary lib;
        mTaprell otherProgram(lib.settings);
        LabelEditor first(lib.taprell);
        LabelEditor second(otherProgram);
        const auto storedX = [&] {
            return lib.scalar(u"select X from picLable where th = 'B004' and ID = 1"_s).toInt();
        };
        const int start = storedX();
        constexpr int rounds = 500;
        for (int round = 0; round < rounds; ++round) {
            QVERIFY(first.load(u"B004"_s));
            QVERIFY(second.load(u"B004"_s));
            QVERIFY(first.chooseRow(0));
            QVERIFY(edit(first, 1, QString::number(first.rowTexts(0).x.toInt() + 1)));
            QVERIFY(first.save());

            QVERIFY(second.chooseRow(0));
            QVERIFY(edit(second, 1, QString::number(second.rowTexts(0).x.toInt() + 1)));
            const Status refused = second.save();
            QVERIFY(!refused);
            QCOMPARE(refused.error().field, u"X"_s);
            QCOMPARE(second.model().cell(0, 0), u"1*"_s);

            QVERIFY(second.load(u"B004"_s));
            QVERIFY(second.chooseRow(0));
            QVERIFY(edit(second, 1, QString::number(second.rowTexts(0).x.toInt() + 1)));
            QVERIFY(second.save());
        }
        QCOMPARE(storedX(), start + 2 * rounds);
    }

    // The server ends the connection after two rows of a save: the server takes the whole
    // transaction back, so nothing of that save is stored, and the save says so.
    void aConnectionLostDuringASaveLeavesTheLibraryAsBefore()
    {
        REQUIRE_TEST_SERVER();
        TempLibrary lib;
        QVERIFY(lib.taprell.openLibrary());
        Library &library = lib.taprell.library();
        const QString backend = backendOf(lib);
        QVERIFY(!backend.isEmpty());
        const QList<QStringList> before = lib.rows(u"select grp, grpName from picType order by grp"_s);
        const auto result = library.saveRows(
            4, [](int) { return true; },
            [&](int row) -> Status {
                if (row == 2) {
                    terminate(lib, backend);
                }
                Query query;
                Status s = query.open(library, store::Groups::name(QString::number(row + 1)));
                s = s ? query.setField(u"grpName", u"saved %1"_s.arg(row)) : s;
                return s ? query.update() : s;
            });
        QCOMPARE(result.done, 0);
        QVERIFY(!result.status);
        QCOMPARE(result.status.error().kind, LibraryError::Kind::ConnectionLost);
        QVERIFY(result.status.error().message.contains(u"没有写入"_s));
        QCOMPARE(lib.rows(u"select grp, grpName from picType order by grp"_s), before);
    }

    // The same from the label window: the marks stay, and after the next load (a new connection)
    // the edit can be made and saved.
    void aDroppedConnectionKeepsTheMarksAndTheNextLoadReconnects()
    {
        REQUIRE_TEST_SERVER();
        TempLibrary lib;
        LabelEditor editor(lib.taprell);
        QVERIFY(editor.load(u"B002"_s));
        QVERIFY(editor.chooseRow(1));
        QVERIFY(edit(editor, 3, u"renamed"_s));
        terminate(lib, backendOf(lib));

        const Status saved = editor.save();
        QVERIFY(!saved);
        QCOMPARE(saved.error().kind, LibraryError::Kind::ConnectionLost);
        QCOMPARE(editor.model().cell(1, 0), u"2*"_s);
        QCOMPARE(editor.model().cell(1, 3), u"renamed"_s);
        QVERIFY(lib.scalar(u"select Lbl from picLable where th = 'B002' and ID = 2"_s) != u"renamed"_s);

        QVERIFY(editor.load(u"B002"_s));
        QVERIFY(editor.chooseRow(1));
        QVERIFY(edit(editor, 3, u"renamed"_s));
        QVERIFY(editor.save());
        QCOMPARE(lib.scalar(u"select Lbl from picLable where th = 'B002' and ID = 2"_s), u"renamed"_s);
    }

    // The connection goes while a save commits, on each of the four lists. The server is asked
    // on a new connection what became of the save: kept (the marks go, as after any save), or
    // rolled back (the marks stay); when the server cannot be reached the notice says that it
    // is not known, and the marks stay.
    void aSaveWhoseCommitGoesUnansweredSaysWhatBecameOfIt_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("text");
        QTest::addColumn<CommitCutter::Cut>("cut");
        const QList<std::pair<QString, QString>> lists{
            {u"catalogue"_s, u"kept?"_s}, {u"groups"_s, u"kept?"_s}, {u"points"_s, u"46"_s}, {u"labels"_s, u"kept?"_s}};
        for (const auto &[list, text] : lists) {
            QTest::addRow("%s, kept", qPrintable(list)) << list << text << CommitCutter::Cut::AfterTheAnswer;
            QTest::addRow("%s, rolled back", qPrintable(list)) << list << text << CommitCutter::Cut::BeforeTheServer;
            QTest::addRow("%s, not known", qPrintable(list))
                << list << text << CommitCutter::Cut::AfterTheAnswerAndGone;
        }
    }
    void aSaveWhoseCommitGoesUnansweredSaysWhatBecameOfIt()
    {
        QFETCH(QString, list);
        QFETCH(QString, text);
        QFETCH(CommitCutter::Cut, cut);
        REQUIRE_TEST_SERVER();
        TempLibrary lib;
        CommitCutter proxy;
        lib.settings.setValue(u"Venmarod Software"_s, u"Kalvor"_s, u"Library"_s,
                              lib.server->conninfo() +
                                  u" host=127.0.0.1 port=%1 sslmode=disable gssencmode=disable"_s.arg(proxy.port()));
        const ListEdit edit = editOf(list, lib.taprell, u"Comment"_s, text);
        proxy.arm(cut);
        const Status saved = edit.save();
        QVERIFY(proxy.hasCut());
        const bool kept = cut != CommitCutter::Cut::BeforeTheServer;
        QCOMPARE(lib.scalar(edit.stored) == text, kept);
        if (cut == CommitCutter::Cut::AfterTheAnswer) {
            QVERIFY2(saved, qPrintable(saved ? QString() : saved.error().details()));
            QVERIFY(!edit.marked());
            return;
        }
        QVERIFY(!saved);
        QVERIFY(saved.error().connectionGone());
        QVERIFY(edit.marked());
        const QString says = cut == CommitCutter::Cut::BeforeTheServer ? u"这次保存的改动都没有写入"_s
                                                                       : u"无法知道这次保存的改动是否已经写入"_s;
        QVERIFY2(saved.error().message.contains(says), qPrintable(saved.error().message));
    }

    // A text holding a NUL character would be stored cut short at it: the server refuses it as
    // an error of its row, naming the field, and the library stays as it was.
    void aTextWithANulCharacterIsRefusedNamingTheField_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("table");
        QTest::newRow("figure number") << u"catalogue"_s << u"th"_s << u"picMain"_s;
        QTest::newRow("thumbnail name") << u"catalogue"_s << u"tm"_s << u"picMain"_s;
        QTest::newRow("figure name") << u"catalogue"_s << u"figName"_s << u"picMain"_s;
        QTest::newRow("comment") << u"catalogue"_s << u"Comment"_s << u"picMain"_s;
        QTest::newRow("group name") << u"groups"_s << u"grpName"_s << u"picType"_s;
        QTest::newRow("label") << u"labels"_s << u"Lbl"_s << u"picLable"_s;
    }
    void aTextWithANulCharacterIsRefusedNamingTheField()
    {
        QFETCH(QString, list);
        QFETCH(QString, field);
        QFETCH(QString, table);
        REQUIRE_TEST_SERVER();
        TempLibrary lib;
        const QString all = u"select * from %1 order by rowid"_s.arg(table);
        const QList<QStringList> before = lib.rows(all);
        const ListEdit edit = editOf(list, lib.taprell, field, u"B9"_s + QChar(0) + u"cut here"_s);
        const Status saved = edit.save();
        QVERIFY(!saved);
        QCOMPARE(saved.error().field, field);
        QCOMPARE(saved.error().row, edit.row);
        QVERIFY2(saved.error().message.contains(field) && saved.error().message.contains(u"NUL"_s),
                 qPrintable(saved.error().message));
        QVERIFY(edit.marked());
        QCOMPARE(lib.rows(all), before);
    }

    // A save waits for another's save as long as on a file, then says the library is in use.
    void aSaveHeldUpByAnotherSaysTheLibraryIsInUse()
    {
        REQUIRE_TEST_SERVER();
        TempLibrary lib;
        mTaprell otherProgram(lib.settings);
        QVERIFY(otherProgram.openLibrary());
        QVERIFY(lib.taprell.openLibrary());
        LabelEditor editor(lib.taprell);
        QVERIFY(editor.load(u"B002"_s));
        QVERIFY(editor.chooseRow(0));
        QVERIFY(edit(editor, 3, u"mine"_s));

        Status inner;
        const auto outer = otherProgram.library().saveRows(
            1, [](int) { return true; },
            [&](int) {
                inner = editor.save();
                return Status();
            });
        QVERIFY(outer.status);
        QVERIFY(!inner);
        QCOMPARE(inner.error().kind, LibraryError::Kind::InUse);
        QCOMPARE(editor.model().cell(0, 0), u"1*"_s);
        QVERIFY(editor.save());
        QCOMPARE(lib.scalar(u"select Lbl from picLable where th = 'B002' and ID = 1"_s), u"mine"_s);
    }
};

QTEST_GUILESS_MAIN(TestServerLibrary)
#include "tst_serverlibrary.moc"
