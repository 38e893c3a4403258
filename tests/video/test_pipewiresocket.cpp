// SPDX-License-Identifier: MIT
// Whether PipeWire may be listening, decided from the sockets a client
// would try, before anything of PipeWire is loaded.

#include "pipewiresocket.h"
#include "videopublisher.h"
#include "videosharing.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <map>

using Environment = std::map<std::string, std::string>;
// Test columns travel inside a QVariant, which needs the type registered. The alias matters too:
// std::map<std::string, std::string> written out in the macro would be split at its comma.
Q_DECLARE_METATYPE(Environment)

class TestPipeWireSocket : public QObject {
    Q_OBJECT

private slots:
    void candidates_data();
    void candidates();
    void decidedByTheSocketsPresence();
    void aSocketNobodyServesStillSaysNotRunning();
};

void TestPipeWireSocket::candidates_data()
{
    QTest::addColumn<Environment>("environment");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("nothing set: the system directory") << Environment{} << QStringList{"/run/pipewire/pipewire-0"};
    QTest::newRow("XDG_RUNTIME_DIR")
        << Environment{{"XDG_RUNTIME_DIR", "/run/user/7"}}
        << QStringList{"/run/user/7/pipewire-0", "/run/pipewire/pipewire-0"};
    // One variable replaces the other: /run/user/7 drops out of the list instead of becoming a
    // further fallback.
    QTest::newRow("PIPEWIRE_RUNTIME_DIR before XDG_RUNTIME_DIR")
        << Environment{{"PIPEWIRE_RUNTIME_DIR", "/tmp/pw"}, {"XDG_RUNTIME_DIR", "/run/user/7"}}
        << QStringList{"/tmp/pw/pipewire-0", "/run/pipewire/pipewire-0"};
    QTest::newRow("USERPROFILE last")
        << Environment{{"USERPROFILE", "/home/u"}} << QStringList{"/home/u/pipewire-0", "/run/pipewire/pipewire-0"};
    QTest::newRow("a named remote")
        << Environment{{"PIPEWIRE_REMOTE", "studio"}, {"XDG_RUNTIME_DIR", "/run/user/7"}}
        << QStringList{"/run/user/7/studio", "/run/pipewire/studio"};
    QTest::newRow("an empty remote is the default one")
        << Environment{{"PIPEWIRE_REMOTE", ""}, {"XDG_RUNTIME_DIR", "/r"}}
        << QStringList{"/r/pipewire-0", "/run/pipewire/pipewire-0"};
    // An absolute path is taken as it stands, with neither the runtime directory nor /run/pipewire
    // put before it.
    QTest::newRow("a remote by path") << Environment{{"PIPEWIRE_REMOTE", "/srv/pw.sock"}, {"XDG_RUNTIME_DIR", "/r"}}
                                      << QStringList{"/srv/pw.sock"};
    // An empty list means the sockets cannot settle the question. pipeWireMayBeListening() must
    // then answer true, as decidedByTheSocketsPresence() checks with a configuration name.
    QTest::newRow("a configuration of its own: cannot tell")
        << Environment{{"PIPEWIRE_CONFIG_NAME", "other.conf"}, {"XDG_RUNTIME_DIR", "/r"}} << QStringList{};
    QTest::newRow("a configuration directory: cannot tell")
        << Environment{{"PIPEWIRE_CONFIG_DIR", "/etc/x"}} << QStringList{};
}

void TestPipeWireSocket::candidates()
{
    QFETCH(Environment, environment);
    QFETCH(QStringList, expected);
    // Behaves like getenv: null for an unset name, a pointer to "" for one set but empty, which
    // the empty-remote row depends on. The pointer leads into the map's own string, so it lasts
    // only as long as environment.
    const auto lookup = [&environment](const char *name) -> const char * {
        const auto found = environment.find(name);
        return found == environment.end() ? nullptr : found->second.c_str();
    };
    QStringList got;
    for (const std::string &path : pipeWireSocketCandidates(lookup))
        got << QString::fromStdString(path);
    QCOMPARE(got, expected);
}

void TestPipeWireSocket::decidedByTheSocketsPresence()
{
    QTemporaryDir runtime;
    QVERIFY(runtime.isValid());
    qputenv("PIPEWIRE_RUNTIME_DIR", runtime.path().toLocal8Bit());
    // /run/pipewire is searched as well, so with the default name a real daemon's socket there
    // could spoil the first check.
    qputenv("PIPEWIRE_REMOTE", "ptz-test-remote");
    qunsetenv("PIPEWIRE_CONFIG_DIR");
    qunsetenv("PIPEWIRE_CONFIG_NAME");
    QVERIFY(!pipeWireMayBeListening());
    // A plain file is enough, because the answer rests on the path being there and not on anyone
    // accepting a connection.
    QFile socket(runtime.filePath("ptz-test-remote"));
    QVERIFY(socket.open(QIODevice::WriteOnly));
    socket.close();
    QVERIFY(pipeWireMayBeListening());
    qputenv("PIPEWIRE_CONFIG_NAME", "client.conf");
    // With the file gone, only the configuration name can account for a true answer.
    QVERIFY(QFile::remove(socket.fileName()));
    QVERIFY(pipeWireMayBeListening());
    // The environment belongs to the whole process, so the name would otherwise carry over into
    // the next test.
    qunsetenv("PIPEWIRE_CONFIG_NAME");
}

// A socket file left behind by a daemon that is gone: the real connection
// is tried, fails, and the user is told as when there is no socket at all.
void TestPipeWireSocket::aSocketNobodyServesStillSaysNotRunning()
{
    QTemporaryDir runtime;
    QVERIFY(runtime.isValid());
    qputenv("PIPEWIRE_RUNTIME_DIR", runtime.path().toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    // The previous test leaves its own remote name set; with it, pipewire-0 would not be among the
    // candidates.
    qunsetenv("PIPEWIRE_REMOTE");
    QFile stale(runtime.filePath("pipewire-0"));
    QVERIFY(stale.open(QIODevice::WriteOnly));
    stale.close();
    QVERIFY(pipeWireMayBeListening());
    QCommandLineParser parser;
    addVideoOptions(parser);
    QVERIFY(parser.parse({"ptz-panel"}));
    const VideoPlan plan = planVideo(parser);
    QVERIFY(plan.share);
    QCOMPARE(plan.offMessage, QString());
    std::string whyNot;
    // A failed connection still yields an object: shared() tells that nothing is offered, and
    // whyNot carries the reason that videoOffMessage() turns into the user's text.
    const std::unique_ptr<VideoPublisher> video = VideoPublisher::start(&whyNot);
    QVERIFY(video);
    QVERIFY(!video->shared());
    QCOMPARE(videoOffMessage(whyNot), QStringLiteral("Video sharing is off: PipeWire is not running"));
}

QTEST_GUILESS_MAIN(TestPipeWireSocket)
#include "test_pipewiresocket.moc"
