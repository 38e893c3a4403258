// SPDX-License-Identifier: MIT
#ifndef PTZ_APP_STATUSLINE_H
#define PTZ_APP_STATUSLINE_H

#include <QString>

#include <cstdio>

class QLabel;

// The status line of the right panel: one plain sentence about what keeps
// the panel from using a camera, empty while all is well. Each new text is
// also written once to standard error (or the stream given), so that a user
// who started the panel from a terminal reads it there too, once and not for
// every request that runs into the same trouble.
class StatusLine
{
public:
    explicit StatusLine(QLabel *label, std::FILE *echo = stderr);

    // An empty text clears the line.
    void show(const QString &text);
    QString text() const { return current_; }

private:
    QLabel *label_;
    std::FILE *echo_;
    QString current_;
};

#endif
