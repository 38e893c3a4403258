// SPDX-License-Identifier: MIT
// A Qt plugin that the start-up benchmark loads into the program it measures
// (QT_QPA_GENERIC_PLUGINS=ptzfirstframe): once the first top-level widget has
// been painted, it writes the time and the process's peak resident memory to
// the file named by PTZ_FIRST_FRAME_REPORT and ends the process. Both
// programs compared are measured by the same code, and neither knows of it.

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QGenericPlugin>
#include <QTimer>
#include <QWidget>

#include <ctime>
#include <unistd.h>

namespace {

long long monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000000000LL + now.tv_nsec;
}

// VmHWM of /proc/self/status, in kB.
long long peakResidentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').constFirst().toLongLong();
    return -1;
}

class FirstFrameWatch : public QObject
{
public:
    FirstFrameWatch() { QCoreApplication::instance()->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!done_ && event->type() == QEvent::Paint && widget && widget->isWindow()) {
            done_ = true;
            // The paint runs after this filter and the backing store is
            // flushed right after it: report once control is back in the
            // event loop.
            QTimer::singleShot(0, [] { report(); });
        }
        return false;
    }

private:
    static void report()
    {
        const long long frameNs = monotonicNs();
        QFile out(QString::fromLocal8Bit(qgetenv("PTZ_FIRST_FRAME_REPORT")));
        if (out.open(QIODevice::WriteOnly))
            out.write(QByteArray::number(frameNs) + ' ' + QByteArray::number(peakResidentKb())
                      + '\n');
        out.close();
        // The measurement ends here; nothing after the first frame counts.
        _exit(0);
    }
    bool done_ = false;
};

} // namespace

class FirstFramePlugin : public QGenericPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "firstframe.json")

public:
    QObject *create(const QString &, const QString &) override { return new FirstFrameWatch; }
};

#include "firstframe.moc"
