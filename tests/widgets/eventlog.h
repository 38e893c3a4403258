// SPDX-License-Identifier: MIT
#ifndef PTZ_TESTS_EVENTLOG_H
#define PTZ_TESTS_EVENTLOG_H

#include <QObject>
#include <QStringList>

// Records the signals of several objects in one list, in the order they were
// emitted, as "name value" strings, so that a test can compare whole
// sequences (and the order across different signals) at once.
class EventLog
{
public:
    template <class Sender, class Arg>
    void watch(const Sender *sender, void (Sender::*signal)(Arg), const QString &name)
    {
        QObject::connect(sender, signal, &context_, [this, name](Arg value) {
            events << QStringLiteral("%1 %2").arg(name).arg(static_cast<int>(value));
        });
    }

    QStringList events;

private:
    QObject context_;
};

#endif
