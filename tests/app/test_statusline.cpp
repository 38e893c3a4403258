// The status line: what the right panel's line shows and what reaches
// standard error, for the texts the window sets.

#include <QApplication>
#include <QLabel>
#include <QtTest>

#include <cstdio>
#include <memory>

#include "mainwindow.h"
#include "statusline.h"

namespace {

// Everything written to a stream so far.
QString contentsOf(std::FILE *stream)
{
    std::fflush(stream);
    std::rewind(stream);
    QByteArray all;
    char buffer[256];
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, stream))
        all.append(buffer, int(n));
    return QString::fromLocal8Bit(all);
}

} // namespace

class TestStatusLine : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QCoreApplication::setApplicationName(QStringLiteral("ptz-panel")); }

    // Each step sets a text ("" clears); the label shows the last one, and
    // standard error gets each new text once.
    void echoesEachNewTextOnce_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("echoed");
        QTest::newRow("nothing") << QStringList{} << "" << "";
        QTest::newRow("one text") << QStringList{"camera disconnected"} << "camera disconnected"
                                  << "ptz-panel: camera disconnected\n";
        QTest::newRow("the same text per request")
            << QStringList{"camera disconnected", "camera disconnected", "camera disconnected"}
            << "camera disconnected" << "ptz-panel: camera disconnected\n";
        QTest::newRow("cleared") << QStringList{"camera disconnected", ""} << ""
                                 << "ptz-panel: camera disconnected\n";
        QTest::newRow("again after clearing")
            << QStringList{"camera disconnected", "", "camera disconnected"}
            << "camera disconnected"
            << "ptz-panel: camera disconnected\nptz-panel: camera disconnected\n";
        QTest::newRow("another text") << QStringList{"a", "b"} << "b" << "ptz-panel: a\nptz-panel: b\n";
    }
    void echoesEachNewTextOnce()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, shown);
        QFETCH(QString, echoed);
        QLabel label;
        std::unique_ptr<std::FILE, int (*)(std::FILE *)> echo(std::tmpfile(), &std::fclose);
        QVERIFY(echo);
        StatusLine line(&label, echo.get());
        for (const QString &text : steps)
            line.show(text);
        QCOMPARE(label.text(), shown);
        QCOMPARE(line.text(), shown);
        QCOMPARE(contentsOf(echo.get()), echoed);
    }

    // In the window, the line is the right panel's own label, empty at start.
    void theWindowsLineIsInTheRightPanel()
    {
        MainWindow window;
        auto *right = window.findChild<QWidget *>(QStringLiteral("Win_Right"));
        auto *label = window.findChild<QLabel *>(QStringLiteral("Label_Status"));
        QVERIFY(label);
        QCOMPARE(label->parentWidget(), right);
        QVERIFY(label->text().isEmpty());
        window.setStatusText(QStringLiteral("camera disconnected"));
        QCOMPARE(label->text(), QStringLiteral("camera disconnected"));
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TestStatusLine test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_statusline.moc"
