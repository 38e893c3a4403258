// SPDX-License-Identifier: MIT
#ifndef PTZ_APP_COMMANDLINE_H
#define PTZ_APP_COMMANDLINE_H

#include <QByteArray>
#include <QCommandLineParser>
#include <QString>
#include <QStringList>

#include <optional>

#include "platformchoice.h"

// The program's command line, read before any window or display exists.
//
// The parser knows --help and --version and lets Qt's own options (-platform,
// -display, -style, ...) through, which QApplication reads later. A part of
// the program with options of its own adds them through a function of its own
// that takes the parser, before parseCommandLine() runs, and reads their values
// from the parser afterwards:
//
//     QCommandLineParser parser;
//     setUpCommandLine(parser);
//     addRemoteOptions(parser);          // say
//     if (const auto done = parseCommandLine(parser, arguments)) ...
void setUpCommandLine(QCommandLineParser &parser);

// What the command line asks for when it does not ask to start the program:
// the text to print, where, and the exit status.
struct CommandLineExit {
    QString text;
    bool toStandardError = false;
    int status = 0;
};

// Exit status for a command line the program does not understand.
constexpr int kUsageError = 2;

// Parses `arguments` (the program's name first). Empty when the program is to
// start; otherwise what to print and the status to end with: the help or the
// version (status 0), or an unknown option or stray argument (kUsageError).
// A QCoreApplication must exist: the help text names the program from it.
std::optional<CommandLineExit> parseCommandLine(QCommandLineParser &parser,
                                                const QStringList &arguments);

// The value of Qt's -platform option in `arguments`, empty when not given.
QByteArray platformArgument(const QStringList &arguments);
// Whether Qt's -display option is in `arguments`.
bool displayArgument(const QStringList &arguments);

// The line to print instead of starting, when the platform plugin that Qt
// would load needs a display server and the environment names none; empty
// when the program can start. `platform` is the -platform option's value, or
// empty to go by QT_QPA_PLATFORM (or Qt's default, X11).
QString missingDisplayMessage(const SessionEnvironment &env, const QByteArray &platform,
                              bool displayGiven);

#endif
