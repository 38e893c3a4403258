// SPDX-License-Identifier: MIT
#ifndef PTZ_TESTS_E2E_PRIVATEPIPEWIRE_H
#define PTZ_TESTS_E2E_PRIVATEPIPEWIRE_H

// A PipeWire of the test's own: pipewire and wireplumber under a session
// bus of their own (wireplumber quits without one, and without it nothing
// links a consumer), on a fresh runtime directory, so that neither the
// desktop's PipeWire nor another test's is touched. Every wait is bounded;
// stop() ends the whole process group.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <memory>

class PrivatePipeWire {
public:
    ~PrivatePipeWire() { stop(); }

    // True once PipeWire answers and wireplumber has joined it; else error
    // says what did not come up.
    bool start(QString *error)
    {
        runtime_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/ptz-pipewire-XXXXXX");
        if (!runtime_->isValid()) {
            *error = "no runtime directory";
            return false;
        }
        QFile::setPermissions(runtime_->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        daemons_.setProcessEnvironment(environment());
        // Their chatter (wireplumber misses the desktop portal) goes to a
        // log in the runtime directory, read back when they do not come up.
        daemons_.setProcessChannelMode(QProcess::MergedChannels);
        daemons_.setStandardOutputFile(logPath());
        // setsid: the daemons form a process group that stop() ends at once.
        // Should the test itself die (an abort skips stop()), the shell sees
        // it gone within a second and ends the group.
        const QString script = QStringLiteral("pipewire & sleep 0.3; wireplumber & "
                                              "while kill -0 %1 2>/dev/null; do sleep 1; done; kill 0")
                                   .arg(QCoreApplication::applicationPid());
        daemons_.start("setsid", {"dbus-run-session", "--", "sh", "-c", script});
        if (!daemons_.waitForStarted(5000)) {
            *error = "cannot start dbus-run-session, pipewire and wireplumber";
            return false;
        }
        if (!waitFor([this] { return query({"ls", "Client"}).contains("WirePlumber"); }, 10000)) {
            QFile log(logPath());
            log.open(QIODevice::ReadOnly);
            *error = "pipewire and wireplumber did not come up within 10 s: " + QString::fromUtf8(log.readAll());
            return false;
        }
        return true;
    }

    void stop()
    {
        if (daemons_.state() == QProcess::NotRunning)
            return;
        ::kill(-static_cast<pid_t>(daemons_.processId()), SIGTERM);
        if (!daemons_.waitForFinished(3000)) {
            ::kill(-static_cast<pid_t>(daemons_.processId()), SIGKILL);
            daemons_.waitForFinished(3000);
        }
    }

    QString runtimeDir() const { return runtime_ ? runtime_->path() : QString(); }
    QString logPath() const { return runtimeDir() + "/daemons.log"; }

    // For a process that talks to this PipeWire: its runtime directory, and
    // none of the umockdev preload the test itself runs under.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", runtimeDir());
        env.remove("PIPEWIRE_REMOTE");
        env.remove("DBUS_SESSION_BUS_ADDRESS");
        env.remove("LD_PRELOAD");
        env.remove("UMOCKDEV_DIR");
        return env;
    }

    // pw-cli's answer to a command, "" when it gives none within 5 s.
    QString query(const QStringList &command) const
    {
        QProcess cli;
        cli.setProcessEnvironment(environment());
        cli.start("pw-cli", command);
        if (!cli.waitForFinished(5000)) {
            cli.kill();
            cli.waitForFinished(1000);
            return {};
        }
        return QString::fromUtf8(cli.readAllStandardOutput());
    }

    // Polls with the event loop running until the condition holds.
    template <typename Condition> static bool waitFor(Condition condition, int ms)
    {
        QElapsedTimer clock;
        clock.start();
        while (!condition()) {
            if (clock.elapsed() > ms)
                return false;
            QTest::qWait(20);
        }
        return true;
    }

private:
    std::unique_ptr<QTemporaryDir> runtime_;
    QProcess daemons_;
};

#endif
