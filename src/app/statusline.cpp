// SPDX-License-Identifier: MIT
#include "statusline.h"

#include <QCoreApplication>
#include <QLabel>

// Puts a text on the label and echoes it to a stream, dropping repeats of the current text.
StatusLine::StatusLine(QLabel *label, std::FILE *echo) : label_(label), echo_(echo) {}

void StatusLine::show(const QString &text)
{
    if (text == current_)
        return;
    // An empty text is remembered too, so trouble that returns after a clear is echoed again.
    current_ = text;
    label_->setText(text);
    if (!text.isEmpty() && echo_) {
        const QString line = QCoreApplication::applicationName() + QStringLiteral(": ") + text
            + QLatin1Char('\n');
        std::fputs(line.toLocal8Bit().constData(), echo_);
        std::fflush(echo_);
    }
}
