#include "analysis/sessionanalysis.h"
#include "library/laplibrary.h"
#include "library/laptrace.h"
#include "library/librarylocation.h"
#include "library/libraryqueries.h"
#include "library/librarywriter.h"
#include "library/storedfile.h"
#include "scenario/scenario.h"
#include "support/clirun.h"
#include "support/near.h"
#include "support/pluginfixture.h"
#include "support/realrecordings.h"
#include "support/testfiles.h"
#include "support/tmpfs.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include <csignal>

namespace {

/// One generated session and what the library should make of it.
struct Session
{
    QString track;
    QString car;
    int driverCar;
    quint32 seed;
};

// Several drivers, cars and tracks; two sessions of one driver in one car on one track.
const Session sessions[] = {
    {"Lakeside Motor Park", "Apex GT4 Hybrid", 0, 1}, {"Lakeside Motor Park", "Apex GT4 Hybrid", 0, 2},
    {"Lakeside Motor Park", "Apex GT4 Hybrid", 1, 3}, {"Lakeside Motor Park", "Rook F3", 2, 4},
    {"Quarry Hill", "Apex GT4 Hybrid", 0, 5},         {"Quarry Hill", "Rook F3", 1, 6},
};

QString driverName(int car)
{
    static const char* const names[] = {"Ana Lindqvist", "Tomas Okafor", "Mirela Dunne"};
    return QLatin1String(names[car]);
}

/// Runs SQL on a library past ibtimport's checks: empty when every statement ran, else the error.
QString runSql(const QString& library, const QStringList& statements)
{
    LibraryLocation location;
    QString error;
    if (!LibraryLocation::parse(library, location, error))
        return error;
    {
        const bool sqlite = location.backend == LibraryLocation::SQLite;
        QSqlDatabase db = QSqlDatabase::addDatabase(sqlite ? "QSQLITE" : "QPSQL", "direct");
        db.setDatabaseName(sqlite ? location.path : location.database);
        db.setHostName(location.host);
        db.setUserName(location.user);
        if (!db.open())
            error = db.lastError().text();
        QSqlQuery query(db);
        for (const QString& statement : statements) {
            if (error.isEmpty() && !query.exec(statement))
                error = statement + ": " + query.lastError().text();
        }
    }
    QSqlDatabase::removeDatabase("direct");
    return error;
}

/// The sample road course with its chicane's bends gap metres apart (the straights before and after
/// it shortened to keep the lap closed), every piece scaled.
TrackShape roadCourse(double gap, double scale)
{
    QVector<TrackShape::Piece> pieces = TrackShape::sampleRoadCourse().pieces();
    pieces[4].length -= gap;
    pieces[8].length -= 2.0 * gap * std::cos(M_PI / 6.0) - gap; // the bends at ±30° carry the two gaps
    if (gap > 0.0) {
        pieces.insert(7, {gap, 0.0});
        pieces.insert(6, {gap, 0.0});
    }
    for (TrackShape::Piece& piece : pieces) {
        piece.length *= scale;
        piece.radius *= scale;
    }
    return TrackShape(pieces, "road course", 5);
}

/// The first file's corners and track length in the JSON of a run.
QPair<QJsonArray, double> cornersOf(const QJsonObject& json)
{
    const QJsonObject file = json.value("files").toArray().first().toObject();
    return {file.value("corners").toArray(), file.value("trackLengthM").toDouble()};
}

} // namespace

class tst_Library : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::newRow("sqlite") << QStringLiteral("sqlite");
        QTest::newRow("postgresql") << QStringLiteral("postgresql");
    }

    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(QDir().mkpath(folder(QStringLiteral("sessions"))));
        int n = 0;
        for (const Session& session : sessions) {
            ScenarioOptions options;
            options.trackName = session.track.toUtf8();
            options.carName = session.car.toUtf8();
            options.playerCarIdx = session.driverCar;
            options.driverCount = 3;
            options.seed = session.seed;
            options.tickRate = 20;
            options.timedLaps = 2;
            options.lapSeconds = session.track.startsWith(QLatin1Char('Q')) ? 50.0 : 40.0;
            Scenario scenario(options);
            QVERIFY(scenario.write(folder(QStringLiteral("sessions/s%1.ibt").arg(++n))));
            const QString key = session.track + '/' + session.car + '/' + driverName(session.driverCar);
            for (const ScenarioLap& lap : scenario.laps()) {
                if (lap.kind != ScenarioLap::TimedLap || lap.lapTime <= 0.0)
                    continue;
                const qint64 ms = qint64(1000.0f * float(lap.lapTime));
                m_best[key] = m_best.contains(key) ? std::min(m_best.value(key), ms) : ms;
                ++m_validLaps[key];
            }
        }
    }

    void init()
    {
        QFETCH_GLOBAL(QString, backend);
        ++m_libraryCount;
        if (backend == QLatin1String("sqlite")) {
            m_library = folder(QStringLiteral("library-%1.db").arg(m_libraryCount));
            return;
        }
        m_library = qEnvironmentVariable("ZEL_TEST_POSTGRES_URL");
        if (m_library.isEmpty())
            QSKIP("ZEL_TEST_POSTGRES_URL is not set: run under scripts/with-postgres for the PostgreSQL rows");
        // A fresh, empty database for every test.
        const QString error = runSql(m_library, {"SET client_min_messages TO WARNING", "DROP SCHEMA public CASCADE",
                                                 "CREATE SCHEMA public"});
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    // Adding stores every session once; asking gives each group's best; adding again imports nothing.
    // Adding stores every session once; asking gives each group's best; adding again imports nothing.
    void addAndAsk()
    {
        const int count = int(std::size(sessions));
        QJsonObject json = ask({"--add", folder("sessions")});
        QCOMPARE(json, (QJsonObject{{"added", count}, {"unchanged", 0}, {"failed", 0}, {"laps", json["laps"]}}));
        QVERIFY(json["laps"].toInt() > 0);
        const QJsonArray bests = rows("bests");
        QCOMPARE(bests.size(), m_best.size());
        for (const QJsonValue& best : bests) {
            const QString key = best["track"].toString() + '/' + best["car"].toString() + '/' + best["driver"].toString();
            QVERIFY2(m_best.contains(key), qPrintable(key));
            QCOMPARE(qint64(best["bestLapMs"].toDouble()), m_best.value(key));
            QCOMPARE(best["validLaps"].toInt(), m_validLaps.value(key));
            // Sectors come from the samples, the lap time from the simulator's clock.
            QVERIFY(qAbs(best["theoreticalBestMs"].toDouble() / best["bestLapMs"].toDouble() - 1.0) < 0.01);
            QVERIFY(best["bestLap"]["path"].toString().endsWith(".ibt"));
        }
        const QJsonArray ana = rows("bests", {"--track", "LAKESIDE", "--driver", "ana"});
        QCOMPARE(ana.size(), 1);
        QCOMPARE(ana.first()["sessions"].toInt(), 2);
        QCOMPARE(rows("sessions", {"--car", "rook"}).size(), 2);
        QCOMPARE(ask({"--add", folder("sessions")}), (QJsonObject{{"added", 0}, {"unchanged", count}, {"failed", 0}, {"laps", 0}}));

        // Brought back to the first schema, the library is brought up to date and answers as before.
        const QJsonObject sessions = ask({"--sessions"});
        QStringList older{"DROP TABLE corners", "DROP TABLE corner_numberings", "DROP INDEX files_by_recording"};
        for (const char* column : {"lap_count", "valid_laps", "best_lap_ms", "best_lap_number", "sector_start_pct"})
            older << QStringLiteral("ALTER TABLE files DROP COLUMN %1").arg(column);
        QCOMPARE(runSql(m_library, older << "UPDATE schema_version SET version = 1"), QString());
        QCOMPARE(rows("bests"), bests);
        QCOMPARE(ask({"--sessions"}), sessions);
    }

    // A changed file replaces its rows, a moved one keeps them, a failed one is not tried again.
    // A changed file replaces its rows, a moved one keeps them, a failed one is not tried again.
    void changedMovedFailed()
    {
        const QString work = folder(QStringLiteral("work-%1").arg(m_libraryCount));
        QVERIFY(QDir().mkpath(work));
        QVERIFY(QFile::copy(folder("sessions/s1.ibt"), work + "/a.ibt"));
        QVERIFY(QFile::copy(folder("sessions/s5.ibt"), work + "/b.ibt"));
        TestFiles::write(work + "/broken.ibt", "not a recording at all");
        QJsonObject json = ask({"--add", work}, 1);
        QCOMPARE(json, (QJsonObject{{"added", 2}, {"unchanged", 0}, {"failed", 1}, {"laps", json["laps"]}}));
        QVERIFY(json["laps"].toInt() > 0);
        // Fingerprints an older version computed: a file added again at its path gets the current one,
        // and then its row follows it when it moves.
        QCOMPARE(runSql(m_library, {"UPDATE files SET fingerprint = fingerprint || fingerprint"}), QString());
        QCOMPARE(ask({"--add", work}), (QJsonObject{{"added", 0}, {"unchanged", 3}, {"failed", 0}, {"laps", 0}}));

        // b.ibt becomes another session, a.ibt moves to c.ibt.
        QVERIFY(QFile::remove(work + "/b.ibt"));
        QVERIFY(QFile::copy(folder("sessions/s6.ibt"), work + "/b.ibt"));
        QVERIFY(QFile::rename(work + "/a.ibt", work + "/c.ibt"));
        json = ask({"--add", work});
        QCOMPARE(json, (QJsonObject{{"added", 1}, {"unchanged", 2}, {"failed", 0}, {"laps", json["laps"]}}));
        QStringList paths;
        for (const QJsonValue& session : rows("sessions")) {
            paths.append(QFileInfo(session["path"].toString()).fileName());
            QCOMPARE(session["error"].toString().isEmpty(), paths.last() != QLatin1String("broken.ibt"));
        }
        paths.sort();
        QCOMPARE(paths, (QStringList{"b.ibt", "broken.ibt", "c.ibt"}));
        const QJsonArray quarry = rows("bests", {"--track", "quarry"});
        QCOMPARE(quarry.size(), 1); // the replaced session's laps are gone
        QCOMPARE(quarry.first()["car"].toString(), QStringLiteral("Rook F3"));
    }

    // Writers at the same time lose nothing and store no file twice, also when one of them is killed at
    // any point: the next --add completes the library.
    void concurrentAndKilledAdds()
    {
        QVector<QProcess*> writers;
        for (int i = 0; i < 4; ++i) {
            writers.append(new QProcess(this));
            writers.last()->start(QStringLiteral(ZEL_CLI_PATH), {"--library", m_library, "--add", folder("sessions")});
        }
        QVERIFY(writers.first()->waitForStarted());
        QTest::qWait(40);
        // A writer that already finished has nothing left to kill; waiting on it then reports false.
        if (writers.first()->state() != QProcess::NotRunning)
            kill(pid_t(writers.first()->processId()), SIGKILL);
        for (QProcess* process : writers) {
            QVERIFY(process->waitForFinished(300000) || process->state() == QProcess::NotRunning);
            QVERIFY2(process == writers.first() || process->exitCode() == 0, process->readAllStandardError().constData());
            delete process;
        }
        const QJsonObject json = ask({"--add", folder("sessions")});
        QCOMPARE(json["added"].toInt() + json["unchanged"].toInt(), int(std::size(sessions)));
        QCOMPARE(rows("sessions").size(), int(std::size(sessions)));
        QCOMPARE(rows("bests").size(), m_best.size());
    }

    void refusesNonLibrary_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        QByteArray random(4096, '\0');
        for (int i = 0; i < random.size(); ++i)
            random[i] = char((i * 7919 + 13) % 251);
        QTest::newRow("random bytes") << random << "is not a lap library";
        QTest::newRow("text") << QByteArray("laps: many\n") << "is not a lap library";
        QTest::newRow("newer schema") << QByteArray() << "a lap library of a newer version";
    }

    // Something that is not a library of this version is refused and left byte for byte.
    void refusesNonLibrary()
    {
        QFETCH_GLOBAL(QString, backend);
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        if (!content.isEmpty() && backend != QLatin1String("sqlite"))
            QSKIP("a PostgreSQL database holds no foreign bytes");
        if (content.isEmpty()) { // newer
            ask({"--bests"});
            QCOMPARE(runSql(m_library, {"UPDATE schema_version SET version = 999"}), QString());
        } else {
            TestFiles::write(m_library, content);
        }
        const QByteArray before = TestFiles::read(m_library); // empty for PostgreSQL
        QString err;
        QCOMPARE(runCli({"--library", m_library, "--add", folder("sessions/s1.ibt")}, nullptr, &err), 2);
        QVERIFY2(err.contains(message), qPrintable(err));
        QCOMPARE(TestFiles::read(m_library), before);
        QCOMPARE(runCli({"--library", m_library, "--bests"}, nullptr, &err), 2);
    }

    // A file is compared with the library's best of its track, layout and car: the driver's own, a teammate's, anyone's.
    void libraryReference()
    {
        ask({"--add", folder("sessions/s1.ibt"), folder("sessions/s3.ibt")});
        const QString s2 = folder("sessions/s2.ibt");
        const QString key = "Lakeside Motor Park/Apex GT4 Hybrid/";
        const QString ana = QStringLiteral("Ana Lindqvist");
        const QString tomas = QStringLiteral("Tomas Okafor");
        for (const QString& driver : {QString(), tomas, QStringLiteral("any")}) {
            const QJsonObject reference =
                ask(QStringList{s2} + (driver.isEmpty() ? QStringList() : QStringList{"--reference-driver", driver}))["files"][0]["reference"].toObject();
            QVERIFY2(reference["library"].toBool(), qPrintable(QJsonDocument(reference).toJson()));
            const QString expected = driver == QLatin1String("any")
                                         ? (m_best.value(key + ana) <= m_best.value(key + tomas) ? ana : tomas)
                                         : driver.isEmpty() ? ana : tomas;
            QCOMPARE(reference["driver"].toString(), expected);
            QVERIFY(reference["recordedAt"].toString().startsWith("20"));
            QCOMPARE(qint64(reference["lapTimeMs"].toDouble()), m_best.value(key + expected));
        }
        // The best's sectors are those its recording gave, and the file's sector deltas are against them.
        const QJsonArray files = ask({s2})["files"].toArray();
        QJsonObject own;
        QCOMPARE(runCli({folder("sessions/s1.ibt"), "--json", "-"}, &own), 0);
        const QJsonValue recording = std::as_const(own)["files"][0];
        QCOMPARE(files.last()["sectorStartPct"], recording["sectorStartPct"]);
        const QJsonArray bestSectors = files.last()["laps"][0]["sectorTimesMs"].toArray();
        for (const QJsonValue& lap : recording["laps"].toArray()) {
            if (lap["lapNumber"] == files.last()["laps"][0]["lapNumber"])
                QCOMPARE(bestSectors, lap["sectorTimesMs"].toArray());
        }
        int compared = 0;
        for (const QJsonValue& lap : files.first()["laps"].toArray()) {
            const QJsonArray deltas = lap["sectorDeltaToReferenceMs"].toArray();
            QCOMPARE(deltas.size(), bestSectors.size());
            for (int k = 0; k < deltas.size(); ++k) {
                if (!lap["sectorTimesMs"][k].isNull() && ++compared)
                    QCOMPARE(deltas.at(k).toInt(), lap["sectorTimesMs"][k].toInt() - bestSectors.at(k).toInt());
            }
        }
        QVERIFY(compared > 0);
        QCOMPARE(rows("sessions").size(), 2); // comparing stores nothing
        // With --add it compares, then stores; the page carries the library's lap to draw.
        const QString page = folder(QStringLiteral("page-%1.html").arg(m_libraryCount));
        QCOMPARE(runCli({"--library", m_library, s2, "--add", "--report", page}), 0);
        QVERIFY(TestFiles::read(page).contains("library: Ana Lindqvist"));
        QCOMPARE(rows("sessions").size(), 3);
    }

    void cornerNumbering_data()
    {
        QTest::addColumn<QStringList>("firstAdd"); // how the first session is added
        QTest::addColumn<double>("chicaneGap");    // the second session's track
        QTest::addColumn<double>("scale");
        QTest::addColumn<QString>("damage");       // done to the stored numbering
        QTest::addColumn<bool>("reused");          // by the second session
        QTest::addColumn<QString>("warning");
        const QStringList alone{"--add"};
        const QStringList comparing{"--add", "--csv", "CSV"};
        QTest::newRow("a chicane found as three corners") << alone << 50.0 << 1.0 << QString() << true << QString();
        QTest::newRow("laps 2 % longer, added comparing") << comparing << 0.0 << 1.02 << QString() << true << QString();
        QTest::newRow("another layout under the same name")
            << alone << 0.0 << 1.25 << QString() << false << "corners found afresh, none reused";
        for (const char* damage : {"UPDATE corners SET apex_m = 1e9 WHERE number = 2", "DELETE FROM corners WHERE number = 3"})
            QTest::newRow(damage) << alone << 50.0 << 1.0 << QString(damage) << false << "does not hold together";
    }

    // The first session added numbers its track's corners for every later one, fitted to its laps'
    // length, even where the later one would find other corners; laps of another length, or a stored
    // numbering that does not hold together, find their own and say so. Laps of another length are
    // compared with the library's best of their own length.
    void cornerNumbering()
    {
        QFETCH(QStringList, firstAdd);
        QFETCH(double, chicaneGap);
        QFETCH(double, scale);
        QFETCH(QString, damage);
        QFETCH(bool, reused);
        QFETCH(QString, warning);
        const QString work = folder(QStringLiteral("numbering-%1").arg(m_libraryCount));
        QVERIFY(QDir().mkpath(work + "/csv"));
        ScenarioOptions options;
        options.timedLaps = 2;
        options.tickRate = 20;
        options.track = roadCourse(0.0, 1.0);
        QVERIFY(Scenario(options).write(work + "/first.ibt"));
        options.track = roadCourse(chicaneGap, scale);
        options.seed = 2;
        QVERIFY(options.track.closureGap() < 1e-6);
        QVERIFY(Scenario(options).write(work + "/second.ibt"));

        QJsonObject json;
        QCOMPARE(runCli({work + "/first.ibt", "--json", "-"}, &json), 0);
        const auto [numbered, numberedLength] = cornersOf(json);
        QCOMPARE(numbered.size(), 5);
        QCOMPARE(runCli({work + "/second.ibt", "--json", "-"}, &json), 0);
        const QJsonArray own = cornersOf(json).first;
        QCOMPARE(own.size(), chicaneGap > 0.0 ? 7 : 5);

        QCOMPARE(runCli(QStringList{"--library", m_library, work + "/first.ibt"} + firstAdd.replaceInStrings("CSV", work + "/csv")), 0);
        if (!damage.isEmpty())
            QCOMPARE(runSql(m_library, {damage}), QString());
        QCOMPARE(runCli({"--library", m_library, "--add", work + "/second.ibt"}), 0);
        for (const QString& file : {QStringLiteral("second.ibt"), QStringLiteral("first.ibt")}) {
            QString err;
            QCOMPARE(runCli({"--library", m_library, work + "/" + file, "--corners", "--json", "-"}, &json, &err), 0);
            const auto [corners, length] = cornersOf(json);
            const bool first = file == QLatin1String("first.ibt");
            if (!warning.isEmpty())
                QCOMPARE(err.contains(warning), !first || !damage.isEmpty());
            // The library's reference is a lap of the file's own layout, never one of another length.
            const QJsonObject reference = json.value("files").toArray().first()["reference"].toObject();
            QVERIFY(reference.value("library").toBool());
            if (!first && qAbs(scale - 1.0) > 0.03)
                QVERIFY2(reference.value("path").toString().endsWith("of second.ibt)"), qPrintable(reference.value("path").toString()));
            const QString header = err.mid(err.indexOf("\nCorners")).section('\n', 1, 1); // the file's, not the library best's
            QCOMPARE(header.contains("numbered as in the library since 20"), (first && damage.isEmpty()) || reused);
            // The JSON names the lap the numbering was found on, as the header does.
            const QJsonObject from = json.value("files").toArray().first()["cornersFrom"].toObject();
            QCOMPARE(header.contains(QStringLiteral("since %1: lap %2 of first.ibt)")
                                         .arg(from.value("storedAt").toString().left(10))
                                         .arg(from.value("lapNumber").toInt())),
                     from.value("library").toBool());
            QCOMPARE(from.value("path").toString(), from.isEmpty() ? QString() : work + "/first.ibt");
            if (!damage.isEmpty())
                continue; // found afresh, on the run's reference: the library's best lap
            const QJsonArray& expected = first || reused ? numbered : own;
            const double ratio = first || !reused ? 1.0 : length / numberedLength;
            QCOMPARE(corners.size(), expected.size());
            for (int i = 0; i < corners.size(); ++i) {
                QCOMPARE(corners.at(i)["number"].toInt(), i + 1);
                for (const char* key : {"startM", "apexM", "endM"})
                    QVERIFY2(qAbs(corners.at(i)[key].toDouble() - expected.at(i)[key].toDouble() * ratio) < 0.5,
                             qPrintable(QStringLiteral("%1, corner %2: %3").arg(file).arg(i + 1).arg(key)));
            }
        }
    }

    // A writer stores its session's numbering only while the track has none: one that another writer
    // stored after this one looked (the lookup of a concurrent --add) stays, by a unique key.
    void oneNumberingPerTrack()
    {
        const QString work = folder(QStringLiteral("writers-%1").arg(m_libraryCount));
        QVERIFY(QDir().mkpath(work));
        LibraryLocation location;
        QString error;
        QVERIFY(LibraryLocation::parse(m_library, location, error));
        PluginFixture fixture;
        QVERIFY2(fixture.isLoaded(), qPrintable(fixture.errorString()));
        QString track, config;
        for (const double chicaneGap : {0.0, 50.0}) {
            ScenarioOptions options;
            options.timedLaps = 1;
            options.tickRate = 20;
            options.track = roadCourse(chicaneGap, 1.0);
            FileFingerprint file;
            file.path = work + QStringLiteral("/gap%1.ibt").arg(chicaneGap);
            QVERIFY(Scenario(options).write(file.path));
            QVERIFY(FileFingerprint::stat(file.path, file) && file.computeHash(error));
            const SessionAnalysis analysis({{file.path, fixture.import(file.path).laps}}); // finds its own corners
            const StoredFile stored = StoredFile::of(file, QString(), analysis.files().first());
            QCOMPARE(stored.corners.corners.size(), chicaneGap > 0.0 ? 7 : 5);
            track = stored.session.trackName;
            config = stored.session.trackConfig;
            LapLibrary library; // a writer of its own
            QVERIFY2(library.open(location), qPrintable(library.errorString()));
            bool alreadyStored = true;
            QVERIFY(LibraryWriter(library).store(stored, alreadyStored) && !alreadyStored);
        }
        LapLibrary library;
        QVERIFY(library.open(location));
        CornerNumbering numbering;
        QVERIFY(LibraryQueries(library).cornerNumbering(track, config, numbering));
        QCOMPARE(numbering.corners.size(), 5);
        QVERIFY(numbering.sourcePath.endsWith("gap0.ibt"));
    }

    // The simulator's own recordings: every lap stored, bests as the import finds them.
    // The simulator's own recordings: every lap stored, bests as the import finds them.
    void realRecordings()
    {
        const QStringList files = RealRecordings::files();
        if (files.isEmpty())
            QSKIP("no real recordings beside the source tree");
        QCOMPARE(ask({"--add", RealRecordings::directory()})["added"].toInt(), files.size());
        const QJsonValue langley = rows("bests", {"--track", "langley"}).first();
        QCOMPARE(langley["bestLapMs"].toInt(), 15195);
        QCOMPARE(langley["bestLap"]["lapNumber"].toInt(), 184);
        QCOMPARE(langley["validLaps"].toInt(), 2);
    }

    // A full disk: the error says so and what was stored before stays.
    void diskFull()
    {
        QFETCH_GLOBAL(QString, backend);
        if (backend != QLatin1String("sqlite"))
            QSKIP("the throwaway PostgreSQL cluster has no disk of its own to fill");
        const QString disk = folder(QStringLiteral("disk"));
        QCOMPARE(runCli({"--library", m_library, "--add", folder("sessions/s1.ibt")}), 0);
        const qint64 size = QFileInfo(m_library).size();
        Tmpfs tmpfs(disk, size + 128 * 1024); // room for the write-ahead log's index, not for the sessions
        if (!tmpfs.errorString().isEmpty())
            QSKIP(qPrintable("no tmpfs of our own (needs root): " + tmpfs.errorString()));
        QVERIFY(QFile::copy(m_library, disk + "/library.db"));
        QString err;
        QCOMPARE(runCli({"--library", disk + "/library.db", "--add", folder("sessions")}, nullptr, &err), 3);
        QVERIFY2(err.contains("No space left on device"), qPrintable(err));
        m_library = disk + "/library.db";
        QVERIFY(!rows("sessions").isEmpty());
    }

    // A stored trace gives back the lap: its time at the line, its speeds and positions, in under 100 KB.
    void traceKeepsTheLap()
    {
        ScenarioOptions options;
        options.timedLaps = 1;
        options.lapSeconds = 250.0; // a long track: the grid coarsens to keep within its points
        Scenario scenario(options);
        const SessionAnalysis imported = PluginFixture().analyse(scenario);
        const LapAnalysis* timed = nullptr;
        for (const LapAnalysis& lap : imported.files().first().laps)
            timed = lap.validTime && lap.aligned.isComplete() ? &lap : timed;
        QVERIFY(timed);

        const QByteArray bytes = LapTrace::of(*timed->lap, timed->aligned).encode();
        QVERIFY2(bytes.size() < 100 * 1000, qPrintable(QString::number(bytes.size())));
        LapTrace trace;
        QVERIFY(LapTrace::decode(bytes, trace));
        QCOMPARE(trace.pointCount(), LapTrace::maxPoints);
        QVERIFY(!LapTrace::decode(bytes.left(bytes.size() / 2), trace));
        QVERIFY(LapTrace::decode(bytes, trace));
        const auto back = QSharedPointer<ZEL::Lap>::create(trace.toLap());
        const SessionAnalysis stored({{QStringLiteral("stored trace"), {back}}});
        const LapAnalysis& lap = stored.files().first().laps.first();
        QVERIFY(lap.aligned.isComplete());
        COMPARE_NEAR(lap.aligned.lineToLineTime(), timed->lapTime, 0.002);
        COMPARE_NEAR(lap.figures.topSpeed, timed->figures.topSpeed, 0.05);
        QVERIFY(!lap.map.isEmpty());
        for (const double d : {100.0, 2000.0, 7000.0})
            COMPARE_NEAR(lap.aligned.timeAt(d), timed->aligned.timeAt(d), 0.002);
    }

    void location_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("fields"); // a file's path or user|password|host|port|database; empty: refused
        QTest::addColumn<QString>("shown");
        QTest::newRow("sqlite file") << "laps.db" << "laps.db" << "laps.db";
        QTest::newRow("everything") << "postgresql://ana:s%40cret@db.example.org:6543/league"
                                    << "ana|s@cret|db.example.org|6543|league" << "postgresql://ana@db.example.org:6543/league";
        QTest::newRow("left to libpq") << "postgresql:///laps" << "|||-1|laps" << "postgresql:///laps";
        QTest::newRow("socket folder") << "postgres://me@/laps?host=/run/postgresql" << "me||/run/postgresql|-1|laps"
                                       << "postgresql://me@/laps?host=/run/postgresql";
        for (const char* refused : {"postgresql://ana:secret@host/", "postgresql://ana:secret@host:99999x/laps", ""})
            QTest::addRow("refused: '%s'", refused) << refused << QString() << QString();
    }

    // Library locations: URLs read into the fields libpq gets, and never shown with their password.
    void location()
    {
        QFETCH(QString, text);
        QFETCH(QString, fields);
        QFETCH(QString, shown);
        LibraryLocation location;
        QString error;
        QCOMPARE(LibraryLocation::parse(text, location, error), !fields.isEmpty());
        if (fields.isEmpty()) {
            QVERIFY(!error.isEmpty() && !error.contains("secret"));
            return;
        }
        const QStringList parts{location.user, location.password, location.host, QString::number(location.port), location.database};
        QCOMPARE(location.backend == LibraryLocation::SQLite ? location.path : parts.join('|'), fields);
        QCOMPARE(location.displayName(), shown);
    }

private:
    QString folder(const QString& name) const { return m_dir.filePath(name); }

    /// ibtimport on this test's library, its JSON on standard output; another exit status than
    /// expected fails the test.
    const QJsonObject ask(const QStringList& arguments, int status = 0)
    {
        QJsonObject json;
        QString err;
        const int got = runCli(QStringList{"--library", m_library} + arguments + QStringList{"--json", "-"}, &json, &err);
        if (got != status)
            QTest::qFail(qPrintable(QStringLiteral("exit status %1: %2").arg(got).arg(err)), __FILE__, __LINE__);
        return json;
    }
    /// The rows of --bests or --sessions, narrowed by the filter options.
    QJsonArray rows(const QString& what, const QStringList& filter = {})
    {
        return ask(QStringList{"--" + what} + filter).value(what).toArray();
    }

    QTemporaryDir m_dir;
    QString m_library;                 // of the current test
    QMap<QString, qint64> m_best;      // per "track/car/driver": the best lap time in ms
    QMap<QString, int> m_validLaps;
    int m_libraryCount = 0;
};

QTEST_GUILESS_MAIN(tst_Library)
#include "tst_library.moc"
