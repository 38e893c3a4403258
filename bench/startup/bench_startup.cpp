// SPDX-License-Identifier: MIT
// Start-up cost of the panel against a plain Qt Widgets window. Each program
// is started the given number of times (15 unless told), the two in turn,
// offscreen at 72 DPI with no camera; a plugin loaded into each (see
// firstframe.cpp) notes the time of its first painted frame and its peak
// resident memory then. Prints the medians and the panel's as a multiple of
// the plain window's; fails only when a run reports nothing. Another build of
// the panel can be measured in its place.
//
//     bench_startup [runs [panel-program]]

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <optional>
#include <vector>

namespace {

struct Sample {
    double ms;
    double mb;
};

long long monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000000000LL + now.tv_nsec;
}

std::optional<Sample> startOnce(const QString &program, const QString &report)
{
    QFile::remove(report);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QT_FONT_DPI"), QStringLiteral("72"));
    env.insert(QStringLiteral("QT_PLUGIN_PATH"), QStringLiteral(FIRST_FRAME_PLUGIN_PATH));
    env.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("ptzfirstframe"));
    env.insert(QStringLiteral("PTZ_FIRST_FRAME_REPORT"), report);
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const long long startNs = monotonicNs();
    process.start(program, QStringList());
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        return std::nullopt;
    }
    QFile in(report);
    if (!in.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QList<QByteArray> fields = in.readAll().trimmed().split(' ');
    if (fields.size() != 2)
        return std::nullopt;
    return Sample{(fields[0].toLongLong() - startNs) / 1e6, fields[1].toLongLong() / 1024.0};
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 15;
    QTemporaryDir dir;
    const QString report = dir.filePath(QStringLiteral("first-frame"));
    const QString programs[] = {argc > 2 ? QString::fromLocal8Bit(argv[2])
                                         : QStringLiteral(PTZ_PANEL),
                                QStringLiteral(PLAIN_WINDOW)};
    std::vector<double> ms[2], mb[2];
    for (int run = 0; run < runs; ++run) {
        for (int p = 0; p < 2; ++p) {
            const auto sample = startOnce(programs[p], report);
            if (!sample) {
                std::fprintf(stderr, "bench_startup: %s reported no first frame\n",
                             qPrintable(programs[p]));
                return 1;
            }
            ms[p].push_back(sample->ms);
            mb[p].push_back(sample->mb);
        }
    }
    const char *names[] = {"ptz-panel", "plain window"};
    std::printf("first painted frame, offscreen at 72 DPI, median of %d starts each\n", runs);
    for (int p = 0; p < 2; ++p)
        std::printf("  %-13s %7.1f ms  %6.1f MB peak RSS\n", names[p], median(ms[p]),
                    median(mb[p]));
    std::printf("  ratio         x%.2f time  x%.2f memory\n", median(ms[0]) / median(ms[1]),
                median(mb[0]) / median(mb[1]));
    return 0;
}
