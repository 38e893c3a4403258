// SPDX-License-Identifier: MIT
#include "commandline.h"

#include <QCommandLineOption>
#include <QCoreApplication>

#include <iterator>

namespace {

// Options that QGuiApplication and QApplication take out of the command line
// themselves. The parser accepts them, so that `-platform offscreen` or
// `-style fusion` still reach Qt, and keeps them out of the help.
struct QtOption {
    const char *name;
    bool takesValue;
};
const QtOption kQtOptions[] = {
    {"platform", true},   {"platformpluginpath", true}, {"platformtheme", true},
    {"plugin", true},     {"qwindowgeometry", true},    {"qwindowicon", true},
    {"qwindowtitle", true}, {"display", true},          {"geometry", true},
    {"name", true},       {"title", true},              {"style", true},
    {"stylesheet", true}, {"session", true},            {"reverse", false},
    {"widgetcount", false}, {"nograb", false},          {"dograb", false},
    {"sync", false},
};

// Platform plugins that talk to a display server.
bool needsDisplay(const QByteArray &platform)
{
    // Arguments of the plugin follow its name after a colon ("xcb:...").
    const QByteArray name = platform.split(':').constFirst().trimmed();
    return name.isEmpty() || name == "xcb" || name.startsWith("wayland");
}

// Qt's options may be spelled with one dash or two.
bool isQtOption(const QString &argument, const char *name)
{
    const QString bare = argument.startsWith(QLatin1String("--")) ? argument.mid(2)
                                                                   : argument.mid(1);
    return argument.startsWith(QLatin1Char('-')) && bare == QLatin1String(name);
}

} // namespace

void setUpCommandLine(QCommandLineParser &parser)
{
    parser.setApplicationDescription(
        QCoreApplication::translate("CommandLine", "Control panel for USB PTZ cameras."));
    // Qt's options are single words after one dash.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addHelpOption();
    parser.addVersionOption();
    for (const QtOption &qt : kQtOptions) {
        QCommandLineOption option(QString::fromLatin1(qt.name));
        if (qt.takesValue)
            option.setValueName(QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
}

std::optional<CommandLineExit> parseCommandLine(QCommandLineParser &parser,
                                                const QStringList &arguments)
{
    const QString program = QCoreApplication::applicationName();
    const auto usageError = [&program](const QString &what) {
        return CommandLineExit{
            QCoreApplication::translate("CommandLine",
                                        "%1: %2\nTry '%1 --help' for more information.\n")
                .arg(program, what),
            true, kUsageError};
    };
    if (!parser.parse(arguments))
        return usageError(parser.errorText());
    if (parser.isSet(QStringLiteral("help")))
        return CommandLineExit{parser.helpText(), false, 0};
    if (parser.isSet(QStringLiteral("version")))
        return CommandLineExit{
            QStringLiteral("%1 %2\n").arg(program, QCoreApplication::applicationVersion()), false,
            0};
    if (!parser.positionalArguments().isEmpty())
        return usageError(QCoreApplication::translate("CommandLine", "Unexpected argument '%1'.")
                              .arg(parser.positionalArguments().constFirst()));
    return std::nullopt;
}

QByteArray platformArgument(const QStringList &arguments)
{
    for (auto it = arguments.cbegin(); it != arguments.cend(); ++it)
        if (isQtOption(*it, "platform") && std::next(it) != arguments.cend())
            return std::next(it)->toLocal8Bit();
    return QByteArray();
}

bool displayArgument(const QStringList &arguments)
{
    for (const QString &argument : arguments)
        if (isQtOption(argument, "display"))
            return true;
    return false;
}

QString missingDisplayMessage(const SessionEnvironment &env, const QByteArray &platform,
                              bool displayGiven)
{
    if (displayGiven || !env.x11Display.isEmpty() || !env.waylandDisplay.isEmpty())
        return QString();
    // A list of plugins ("wayland;xcb") is tried in turn; one that needs no
    // display is enough.
    const QByteArray chosen = platform.isEmpty() ? env.qpaPlatform : platform;
    for (const QByteArray &plugin : chosen.split(';'))
        if (!needsDisplay(plugin))
            return QString();
    return QStringLiteral("%1: no display: start it from a graphical session; "
                          "DISPLAY and WAYLAND_DISPLAY are unset")
        .arg(QCoreApplication::applicationName());
}
