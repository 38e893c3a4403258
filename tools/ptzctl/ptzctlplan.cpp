// SPDX-License-Identifier: MIT
#include "ptzctlplan.h"

#include "viscaprotocol.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <optional>

namespace ptzctl {

namespace {

using visca::Action;
using visca::Function;
using visca::Switch;

// The signs for the two axes: -1 is left or down, 1 is right or up, 0 leaves that axis out. A
// diagonal sets both, so up-left is pan -1 and tilt 1.
struct Direction {
    const char *name;
    int pan;
    int tilt;
};
constexpr Direction kDirections[] = {
    {"up", 0, 1},        {"down", 0, -1},       {"left", -1, 0},      {"right", 1, 0},
    {"up-left", -1, 1},  {"up-right", 1, 1},    {"down-left", -1, -1}, {"down-right", 1, -1},
};

// For these commands the name is the whole command word, and the single argument is on or off.
struct Toggle {
    const char *name;
    Function function;
};
constexpr Toggle kToggles[] = {
    {"flip", Function::Flip}, {"mirror", Function::Mirror},
    {"menu", Function::Menu}, {"power", Function::Power},
};

// Ties the word after `get` to the inquiry that is sent and to the Query by which formatAnswer()
// reads the reply. The two must match: zoom and focus answers have the same form, so a wrong pair
// would print a position under the wrong name.
struct QueryName {
    const char *name;
    Query query;
    Action inquiry;
};
constexpr QueryName kQueries[] = {
    {"zoom", Query::Zoom, Action::InquireZoomPosition},
    {"focus", Query::Focus, Action::InquireFocusPosition},
    {"power", Query::Power, Action::InquirePower},
    {"focus-mode", Query::FocusMode, Action::InquireFocusMode},
    {"version", Query::Version, Action::InquireVersion},
};

// Values stay as typed, because the allowed range of --speed depends on the command. An unset
// optional means the option was not given, which differs from an empty value as in "--host=".
struct Options {
    std::optional<QString> host;
    std::optional<QString> port;
    std::optional<QString> speed;
    std::optional<QString> forMs;
    bool json = false;
    bool help = false;
};

// Starts from a fresh Plan, so whatever the caller had already filled in is dropped and no steps
// go out with an error.
Plan usage(const QString &message)
{
    Plan p;
    p.error = message;
    return p;
}

// Both ends of the range are allowed. Empty text, trailing letters as in "12x" and numbers too big
// for an int make toInt() fail, and give nullopt just like a value out of range.
std::optional<int> number(const QString &text, int min, int max)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    if (!ok || v < min || v > max)
        return std::nullopt;
    return v;
}

// Splits options from words; "--name value" and "--name=value" both work.
QString readOptions(const QStringList &args, Options &o, QStringList &words)
{
    for (int i = 0; i < args.size(); ++i) {
        QString arg = args[i];
        // A lone "-" counts as a word; other arguments with a leading dash are options. So `preset
        // recall -1` ends as "unknown option -1" and doesn't reach the preset range check.
        if (!arg.startsWith(QLatin1String("-")) || arg == QLatin1String("-")) {
            words << arg;
            continue;
        }
        // Reading goes on after --help, so a bad option later on the line still gives an error
        // instead of the help text.
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            o.help = true;
            continue;
        }
        if (arg == QLatin1String("--json")) {
            o.json = true;
            continue;
        }
        QString value;
        // The first "=" splits, so a value may hold more of them. "--port=80" has it at index 6,
        // which leaves "--port" and "80".
        const int eq = arg.indexOf('=');
        bool inlineValue = eq > 0;
        if (inlineValue) {
            value = arg.mid(eq + 1);
            arg = arg.left(eq);
        }
        // Points at the field of `o` to fill. An option given twice writes to the same field, so
        // the last value wins.
        std::optional<QString> *slot = arg == QLatin1String("--host")    ? &o.host
                                       : arg == QLatin1String("--port")  ? &o.port
                                       : arg == QLatin1String("--speed") ? &o.speed
                                       : arg == QLatin1String("--for")   ? &o.forMs
                                                                         : nullptr;
        // Quotes args[i] because `arg` may have lost its "=value" part by now.
        if (!slot)
            return QStringLiteral("unknown option %1").arg(args[i]);
        if (!inlineValue) {
            if (i + 1 >= args.size())
                return QStringLiteral("%1 needs a value").arg(arg);
            // Takes the next argument whatever it looks like, and steps `i` past it so that it
            // isn't read again as a word or an option. `--speed -5` thus stores "-5", which the
            // range check turns down later.
            value = args[++i];
        }
        *slot = value;
    }
    return {};
}

} // namespace

// Checks run in a fixed order: option syntax, help, host and port, the command word, options that
// don't fit the command, then the command's own arguments. The first failure is the one reported.
// Each command's branch returns by itself, so reaching the end means that no command matched.
Plan plan(const QStringList &args)
{
    Options o;
    QStringList words;
    const QString optionError = readOptions(args, o, words);
    if (!optionError.isEmpty())
        return usage(optionError);
    Plan p;
    // Comes before the other checks, so --help works without a command and even beside a bad port.
    if (o.help) {
        p.help = true;
        return p;
    }
    if (o.host) {
        if (o.host->isEmpty())
            return usage(QStringLiteral("--host needs a host name or address"));
        p.host = *o.host;
    }
    if (o.port) {
        // The range is what makes the narrowing to quint16 below lossless.
        const std::optional<int> port = number(*o.port, 1, 65535);
        if (!port)
            return usage(QStringLiteral("--port takes 1 to 65535, not %1").arg(*o.port));
        p.port = quint16(*port);
    }
    if (words.isEmpty())
        return usage(QStringLiteral("no command given"));

    // Needs the emptiness check above. From here on `words` holds just the arguments, and the
    // counts given to expectWords() leave out the command itself.
    const QString command = words.takeFirst();
    // value(0) gives an empty string when there is no argument, where words[0] would be out of
    // range.
    const QString arg = words.value(0);
    auto expectWords = [&](int count) { return words.size() == count; };
    auto rejectOption = [&](bool given, const char *option) -> QString {
        return given ? QStringLiteral("%1 does not go with %2").arg(QLatin1String(option), command)
                     : QString();
    };
    // Holds the first misplaced option; the later checks run only while it is empty. An unknown
    // command fails here too if it came with such an option: `foo --speed 3` is told that --speed
    // does not go with foo.
    QString misplaced;
    if (command != QLatin1String("move") && command != QLatin1String("zoom"))
        misplaced = rejectOption(o.speed.has_value(), "--speed");
    if (misplaced.isEmpty() && command != QLatin1String("move"))
        misplaced = rejectOption(o.forMs.has_value(), "--for");
    if (misplaced.isEmpty() && command != QLatin1String("get"))
        misplaced = rejectOption(o.json, "--json");
    if (!misplaced.isEmpty())
        return usage(misplaced);

    if (command == QLatin1String("move")) {
        if (!expectWords(1))
            return usage(QStringLiteral("move takes one direction"));
        const Direction *direction = nullptr;
        for (const Direction &d : kDirections)
            if (arg == QLatin1String(d.name))
                direction = &d;
        if (!direction)
            return usage(QStringLiteral("unknown direction %1").arg(arg));
        int speed = kDefaultMoveSpeed;
        if (o.speed) {
            const std::optional<int> s = number(*o.speed, 1, visca::kPanSpeedMax);
            if (!s)
                return usage(QStringLiteral("--speed takes 1 to %1 for move").arg(visca::kPanSpeedMax));
            speed = *s;
        }
        // One speed serves both axes, and the direction comes from the table: `move up-left
        // --speed 5` calls drive(-1, 5, 1, 5).
        Step drive{visca::request::drive(direction->pan, speed, direction->tilt, speed)};
        // With --for the plan has two steps, and main() pauses between them once the drive has
        // been completed. `move left --for 500` gives a drive with a pause of 500 and a stop with
        // none. Without --for no stop is planned, and it takes a separate `stop` command.
        if (o.forMs) {
            const std::optional<int> ms = number(*o.forMs, 1, 600000);
            if (!ms)
                return usage(QStringLiteral("--for takes 1 to 600000 milliseconds"));
            drive.pauseAfterMs = *ms;
            p.steps = {drive, Step{visca::request::stop()}};
        } else {
            p.steps = {drive};
        }
        return p;
    }
    if (command == QLatin1String("stop") || command == QLatin1String("home")) {
        if (!expectWords(0))
            return usage(QStringLiteral("%1 takes no argument").arg(command));
        p.steps = {Step{command == QLatin1String("stop") ? visca::request::stop()
                                                         : visca::request::home()}};
        return p;
    }
    if (command == QLatin1String("zoom")) {
        if (!expectWords(1))
            return usage(QStringLiteral("zoom takes in, out or stop"));
        int speed = 0;   // the camera's standard speed
        if (o.speed) {
            const std::optional<int> s = number(*o.speed, 1, visca::kSpringSpeedMax);
            if (!s)
                return usage(QStringLiteral("--speed takes 1 to %1 for zoom").arg(visca::kSpringSpeedMax));
            speed = *s;
        }
        // 0 stands for "stop" and also for any word not known, so the next check has to tell the
        // two apart before the request is built.
        const int direction = arg == QLatin1String("in") ? 1 : arg == QLatin1String("out") ? -1 : 0;
        if (direction == 0 && arg != QLatin1String("stop"))
            return usage(QStringLiteral("zoom takes in, out or stop, not %1").arg(arg));
        // The range was checked earlier, so `zoom stop --speed 0` is told about the range and not
        // about this rule.
        if (direction == 0 && o.speed)
            return usage(QStringLiteral("zoom stop takes no --speed"));
        p.steps = {Step{visca::request::zoom(direction, speed)}};
        return p;
    }
    if (command == QLatin1String("focus")) {
        if (!expectWords(1))
            return usage(QStringLiteral("focus takes near, far, stop, auto, manual or push"));
        // Near is -1 and far is 1. The speed passed is 0 because --speed has already been refused
        // for focus.
        QByteArray message;
        if (arg == QLatin1String("near"))
            message = visca::request::focus(-1, 0);
        else if (arg == QLatin1String("far"))
            message = visca::request::focus(1, 0);
        else if (arg == QLatin1String("stop"))
            message = visca::request::focus(0, 0);
        else if (arg == QLatin1String("auto"))
            message = visca::request::focusMode(Switch::On);
        else if (arg == QLatin1String("manual"))
            message = visca::request::focusMode(Switch::Off);
        else if (arg == QLatin1String("push"))
            message = visca::request::focusOnePush();
        else
            return usage(QStringLiteral("unknown focus command %1").arg(arg));
        p.steps = {Step{message}};
        return p;
    }
    if (command == QLatin1String("preset")) {
        if (!expectWords(2))
            return usage(QStringLiteral("preset takes recall, store or clear and a number"));
        // PanTiltStop serves here as the mark for "no such word" and is never sent, since the next
        // check returns on it. It works because it is none of the three preset actions.
        const Action action = arg == QLatin1String("recall")  ? Action::PresetRecall
                              : arg == QLatin1String("store") ? Action::PresetStore
                              : arg == QLatin1String("clear") ? Action::PresetClear
                                                              : Action::PanTiltStop;
        if (action == Action::PanTiltStop)
            return usage(QStringLiteral("preset takes recall, store or clear, not %1").arg(arg));
        // Presets count from 0, so the highest number is one below kPresetCount.
        const std::optional<int> n = number(words[1], 0, visca::kPresetCount - 1);
        if (!n)
            return usage(QStringLiteral("preset numbers are 0 to %1").arg(visca::kPresetCount - 1));
        p.steps = {Step{visca::request::preset(action, *n)}};
        return p;
    }
    // A command that isn't in the table falls through to `get` and then to the unknown command
    // error.
    for (const Toggle &t : kToggles) {
        if (command != QLatin1String(t.name))
            continue;
        if (!expectWords(1) || (arg != QLatin1String("on") && arg != QLatin1String("off")))
            return usage(QStringLiteral("%1 takes on or off").arg(command));
        p.steps = {Step{visca::request::setFunction(
            t.function, arg == QLatin1String("on") ? Switch::On : Switch::Off)}};
        return p;
    }
    if (command == QLatin1String("get")) {
        if (!expectWords(1))
            return usage(QStringLiteral("get takes zoom, focus, power, focus-mode or version"));
        for (const QueryName &q : kQueries) {
            if (arg == QLatin1String(q.name)) {
                // A query other than None makes main() expect an answer to print, where other
                // commands must end in a Completion.
                p.query = q.query;
                p.json = o.json;
                p.steps = {Step{visca::request::inquiry(q.inquiry)}};
                return p;
            }
        }
        return usage(QStringLiteral("nothing called %1 to get").arg(arg));
    }
    return usage(QStringLiteral("unknown command %1").arg(command));
}

// The ranges and defaults are written out by hand here. When kDefaultPort, kDefaultMoveSpeed or
// the visca limits used by plan() change, this text must change with them.
QString helpText()
{
    return QStringLiteral(
        "Usage: ptzctl [--host H] [--port P] COMMAND\n"
        "Sends one command to a running PTZ Panel (ptz-panel --visca) as raw VISCA\n"
        "over TCP, by default to 127.0.0.1:5678.\n"
        "\n"
        "Commands:\n"
        "  move up|down|left|right|up-left|up-right|down-left|down-right\n"
        "       [--speed N] [--for MS]   pan and tilt at speed 1-24 (default 12);\n"
        "                                with --for, stop after MS milliseconds\n"
        "  stop                          stop panning and tilting\n"
        "  zoom in|out|stop [--speed N]  zoom at speed 1-7 (default: the camera's)\n"
        "  focus near|far|stop|auto|manual|push\n"
        "  preset recall|store|clear N   presets 0-39\n"
        "  home                          go to the home position\n"
        "  flip|mirror|menu|power on|off\n"
        "  get zoom|focus|power|focus-mode|version [--json]\n"
        "\n"
        "Exit status: 0 done, 1 the camera side answered an error, 2 usage error,\n"
        "3 no PTZ Panel listening.\n");
}

// Sorts by the second byte: its high half gives the kind of reply, and the length must fit that
// kind. Whatever fits none is Other, which main() reports as unexpected.
ReplyKind kindOf(const QByteArray &reply)
{
    // The length test comes first, as it guards the indexing of the first two bytes.
    if (reply.size() < 3 || quint8(reply[0]) != 0x90 || !reply.endsWith(visca::kTerminator))
        return ReplyKind::Other;
    const int high = quint8(reply[1]) >> 4;
    const int low = quint8(reply[1]) & 0x0F;
    if (high == 4 && reply.size() == 3)
        return ReplyKind::Ack;
    // Completions and answers share the high half 5, and the low half separates them: 90 51 FF is
    // a Completion, while 90 50 02 FF goes on to the Answer test.
    if (high == 5 && reply.size() == 3 && low != 0)
        return ReplyKind::Completion;
    // The length is not checked, so 90 50 FF counts as an Answer too. formatAnswer() then finds no
    // data and returns empty text.
    if (quint8(reply[1]) == 0x50)
        return ReplyKind::Answer;
    if (high == 6 && reply.size() == 4)
        return ReplyKind::Error;
    return ReplyKind::Other;
}

QString errorMeaning(const QByteArray &reply)
{
    QString meaning;
    // A reply of another length is read as code 0 and lands in the default case, so reply[2] is
    // not touched when it may be absent.
    switch (reply.size() == 4 ? quint8(reply[2]) : 0) {
    case 0x01: meaning = QStringLiteral("message length error"); break;
    case 0x02: meaning = QStringLiteral("syntax error: not understood or not supported"); break;
    case 0x03: meaning = QStringLiteral("command buffer full"); break;
    case 0x04: meaning = QStringLiteral("command canceled"); break;
    case 0x05: meaning = QStringLiteral("no socket"); break;
    case 0x41: meaning = QStringLiteral("not executable: no camera open, or the camera refused"); break;
    default: meaning = QStringLiteral("unknown error"); break;
    }
    // The raw bytes go along with the words, so that a code without a text of its own can still be
    // identified.
    return QStringLiteral("%1 (%2)").arg(meaning, visca::hex(reply));
}

// main() calls this before it looks at the reply's kind, so a reply of the wrong shape must give
// empty text. A Completion, 90 51 FF, leaves no data and fails the length check of each query.
QString formatAnswer(Query query, const QByteArray &answer, bool json)
{
    // 90 50 <data> FF
    const QByteArray data = answer.mid(2, answer.size() - 3);
    // Joins four bytes, each holding four bits, with the highest first. 01 02 0A 0F runs through
    // 1, 18 and 298 to 4783, which is 0x12AF.
    auto nibbles = [&]() -> std::optional<int> {
        if (data.size() != 4)
            return std::nullopt;
        int v = 0;
        for (char c : data) {
            // A larger byte would spill into the digit before it and give a wrong but plausible
            // number, so the whole answer is refused.
            if (quint8(c) > 0x0F)
                return std::nullopt;
            v = (v << 4) | quint8(c);
        }
        return v;
    };
    // Takes exactly one byte, 02 for on and 03 for off. Empty text means a misfit, so the words
    // passed in must not be empty.
    auto onOff = [&](const char *on, const char *off) -> QString {
        if (data.size() != 1 || (quint8(data[0]) != 0x02 && quint8(data[0]) != 0x03))
            return {};
        return QLatin1String(quint8(data[0]) == 0x02 ? on : off);
    };
    // Reads two bytes, high one first, so 01 20 gives 0x0120. It does not check bounds; the caller
    // has to check the length of `data` beforehand.
    auto word = [&](int at) { return (quint8(data[at]) << 8) | quint8(data[at + 1]); };

    QJsonObject object;
    QString text;
    switch (query) {
    case Query::Zoom:
    case Query::Focus: {
        const std::optional<int> v = nibbles();
        if (!v)
            return {};
        const QString key = query == Query::Zoom ? QStringLiteral("zoom") : QStringLiteral("focus");
        object[key] = *v;
        text = QString::number(*v);
        break;
    }
    case Query::Power:
        text = onOff("on", "standby");
        object[QStringLiteral("power")] = text;
        break;
    case Query::FocusMode:
        text = onOff("auto", "manual");
        object[QStringLiteral("focus-mode")] = text;
        break;
    case Query::Version: {
        // Three words of two bytes and one byte for the sockets make 7. This check covers all the
        // indexing below, up to data[6].
        if (data.size() != 7)
            return {};
        // Pads to four digits, so 0x20 becomes "0020". In JSON these three are therefore strings,
        // while sockets is a number.
        auto hex4 = [](int v) { return QString::asprintf("%04x", v); };
        object[QStringLiteral("vendor")] = hex4(word(0));
        object[QStringLiteral("model")] = hex4(word(2));
        object[QStringLiteral("rom")] = hex4(word(4));
        object[QStringLiteral("sockets")] = int(quint8(data[6]));
        text = QStringLiteral("vendor %1 model %2 rom %3 sockets %4")
                   .arg(hex4(word(0)), hex4(word(2)), hex4(word(4)))
                   .arg(int(quint8(data[6])));
        break;
    }
    case Query::None:
        return {};
    }
    // Must come before the JSON branch: a misfit in Power or FocusMode has already put an empty
    // string into `object`, and would otherwise be printed as {"power":""}.
    if (text.isEmpty())
        return {};
    // The compact form keeps the object on one line, to which main() adds the line break.
    if (json)
        return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
    return text;
}

} // namespace ptzctl
