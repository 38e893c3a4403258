// SPDX-License-Identifier: MIT
// The window's size in screen pixels at the common desktop scales, with the
// program's own choice of how Qt rounds the scale factor. Qt reads that
// choice and the screen's DPI once per process, so each row starts this
// program again to measure one DPI.
#include <QApplication>
#include <QProcess>
#include <QScreen>
#include <QtTest>

#include <cstdio>
#include <cstring>

#include "mainwindow.h"
#include "scalepolicy.h"

namespace {

const char kMeasure[] = "--measure";

// Prints the window's size in device pixels, as "WIDTHxHEIGHT".
int measure(int argc, char **argv)
{
    useDesktopScaleRounding();
    QApplication app(argc, argv);
    MainWindow window;
    const QSize pixels = window.size() * window.devicePixelRatioF();
    std::printf("%dx%d\n", pixels.width(), pixels.height());
    return 0;
}

} // namespace

class TestScreenScale : public QObject
{
    Q_OBJECT

private slots:
    void windowSizeInPixels_data()
    {
        QTest::addColumn<QByteArray>("dpi");
        QTest::addColumn<QByteArray>("pixels");
        // The design size times DPI / 72: 100 %, 125 %, 150 % and 200 % of
        // the 96 DPI size (whose own 654.67 pixels are cut to 654).
        QTest::newRow("72 DPI") << QByteArray("72") << QByteArray("491x417");
        QTest::newRow("96 DPI") << QByteArray("96") << QByteArray("654x556");
        QTest::newRow("120 DPI") << QByteArray("120") << QByteArray("818x695");
        QTest::newRow("144 DPI") << QByteArray("144") << QByteArray("982x834");
        QTest::newRow("192 DPI") << QByteArray("192") << QByteArray("1308x1112");
    }
    void windowSizeInPixels()
    {
        QFETCH(QByteArray, dpi);
        QFETCH(QByteArray, pixels);
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_FONT_DPI"), QString::fromLatin1(dpi));
        environment.remove(QStringLiteral("QT_SCALE_FACTOR_ROUNDING_POLICY"));
        environment.remove(QStringLiteral("QT_SCALE_FACTOR"));
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kMeasure)});
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitCode(), 0);
        QCOMPARE(child.readAllStandardOutput().trimmed(), pixels);
    }
};

int main(int argc, char **argv)
{
    if (argc > 1 && std::strcmp(argv[1], kMeasure) == 0)
        return measure(argc, argv);
    QCoreApplication app(argc, argv);
    TestScreenScale test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_screenscale.moc"
