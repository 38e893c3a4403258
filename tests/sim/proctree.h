// SPDX-License-Identifier: MIT
#ifndef PTZ_TESTS_PROCTREE_H
#define PTZ_TESTS_PROCTREE_H

#include <QDir>
#include <QFile>
#include <QList>

// The pids of the processes whose parent is `parent`, read from /proc.
inline QList<qint64> childrenOf(qint64 parent)
{
    QList<qint64> children;
    const QStringList pids = QDir("/proc").entryList({"[0-9]*"}, QDir::Dirs);
    for (const QString &pid : pids) {
        QFile stat("/proc/" + pid + "/stat");
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // pid (comm) state ppid ...: comm may hold spaces, so read after ')'.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields[1].toLongLong() == parent)
            children << pid.toLongLong();
    }
    return children;
}

#endif
