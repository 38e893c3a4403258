// SPDX-License-Identifier: MIT
// The status line: what the right panel's line shows and what reaches
// standard error, for the texts the window sets.

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QSlider>
#include <QtTest>

#include <chrono>

#include <cstdio>
#include <memory>

#include <libuvc/libuvc.h>

#include "cameracontroller.h"
#include "fake_uvc.h"
#include "mainwindow.h"
#include "statusline.h"
#include "uidriver.h"

namespace {

// Everything written to a stream so far.
QString contentsOf(std::FILE *stream)
{
    // The writer's text may still sit in the stream's buffer, and C requires a flush or a
    // reposition between writing and reading. Rewinding then makes the read start at the first
    // byte. Reading leaves the position at the end of the file.
    std::fflush(stream);
    std::rewind(stream);
    QByteArray all;
    char buffer[256];
    // fread returns 0 at the end of the file, which ends the loop; a shorter last chunk is
    // appended with its own length.
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, stream))
        all.append(buffer, int(n));
    return QString::fromLocal8Bit(all);
}

// A camera whose opening gives the passed status: 0 opens, a libuvc error code refuses. All the
// listed controls get the same numbers, so the cameras of these tests differ only in that status.
fake_uvc::Camera cameraOpening(int openStatus)
{
    fake_uvc::Camera camera;
    camera.open_status = openStatus;
    for (const char *control : {"brightness", "contrast", "hue", "saturation", "sharpness",
                                "gamma", "backlight_compensation", "white_balance_temperature"})
        camera.controls[control] = {5, 0, 10, 5};
    return camera;
}

// A shown window after its start-up work, with the boxes it raised.
struct StartedWindow {
    std::unique_ptr<MainWindow> window;
    int boxes = 0;
    QString status() const
    {
        // Looked up anew on each call, so a test can read the text again after each step. The
        // label must exist under this name, as the result is used unchecked.
        return window->findChild<QLabel *>(QStringLiteral("Label_Status"))->text();
    }
};

// Runs the start-up slot directly instead of waiting for its timer. The window lives in this
// thread, so invokeMethod returns only after the slot has run, and status and box count are then
// final. The catcher must exist before that call to see the boxes, and its count is copied out
// because it ends with this function.
StartedWindow startWindow()
{
    StartedWindow started;
    started.window = std::make_unique<MainWindow>();
    started.window->show();
    WarningCatcher catcher;
    QMetaObject::invokeMethod(started.window.get(), "TimerInit");
    started.boxes = catcher.count();
    return started;
}

} // namespace

// The table-driven tests take their rows from the _data functions. The first one drives a
// StatusLine alone with a label and a temporary file; the others go through a whole MainWindow and
// the fake camera library, whose state is shared by the process and therefore reset around the
// tests.
class TestStatusLine : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the tests; the expected echoes begin with this name.
    void initTestCase() { QCoreApplication::setApplicationName(QStringLiteral("ptz-panel")); }
    // Runs after every row, also a failed one. The test's own window is a local and is already
    // destroyed by then.
    void cleanup() { fake_uvc::reset(); }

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
        // Three identical texts in a row give a single line of output.
        QTest::newRow("the same text per request")
            << QStringList{"camera disconnected", "camera disconnected", "camera disconnected"}
            << "camera disconnected" << "ptz-panel: camera disconnected\n";
        // An empty text empties the label but writes nothing, not even a bare prefix.
        QTest::newRow("cleared") << QStringList{"camera disconnected", ""} << ""
                                 << "ptz-panel: camera disconnected\n";
        // Clearing makes the line forget the text, so the same words count as new and are echoed a
        // second time.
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
        // The temporary file is deleted when fclose runs. Declared before the StatusLine, the
        // stream outlives it, and a null stream is never passed to fclose.
        std::unique_ptr<std::FILE, int (*)(std::FILE *)> echo(std::tmpfile(), &std::fclose);
        QVERIFY(echo);
        StatusLine line(&label, echo.get());
        for (const QString &text : steps)
            line.show(text);
        QCOMPARE(label.text(), shown);
        QCOMPARE(line.text(), shown);
        QCOMPARE(contentsOf(echo.get()), echoed);
    }

    // What the line says after start-up, for each way a camera can be
    // missing or refused; the no-camera box comes as before.
    void startUpTexts_data()
    {
        QTest::addColumn<QList<int>>("openStatuses");   // one camera per entry
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("boxes");
        // The only row that expects a box: with an empty list no camera is added. A camera that is
        // found but refused is reported by the line alone.
        QTest::newRow("no camera") << QList<int>{}
                                   << "No PTZ camera found (USB product id 8888)" << 1;
        QTest::newRow("access denied")
            << QList<int>{UVC_ERROR_ACCESS}
            << "permission denied: install the udev rule, see README" << 0;
        QTest::newRow("in use") << QList<int>{UVC_ERROR_BUSY}
                                << "camera in use by another program" << 0;
        QTest::newRow("UVC 1.5") << QList<int>{UVC_ERROR_NOT_SUPPORTED}
                                 << "camera not supported: libuvc 0.0.6 cannot open cameras "
                                    "that declare UVC 1.5"
                                 << 0;
        // A code without a wording of its own falls back to the library's error text;
        // UVC_ERROR_OTHER is -99, which the fake puts into its answer.
        QTest::newRow("another code") << QList<int>{UVC_ERROR_OTHER}
                                      << "fake uvc_strerror(-99)" << 0;
        QTest::newRow("opens") << QList<int>{0} << "" << 0;
    }
    void startUpTexts()
    {
        QFETCH(QList<int>, openStatuses);
        QFETCH(QString, status);
        QFETCH(int, boxes);
        fake_uvc::reset();
        // The cameras have to be in place before the window starts, since start-up is what looks
        // for them.
        for (int openStatus : openStatuses)
            fake_uvc::add_camera(cameraOpening(openStatus));
        const StartedWindow started = startWindow();
        QCOMPARE(started.status(), status);
        QCOMPARE(started.boxes, boxes);
    }

    // Opening another camera clears the line; failing again sets it again.
    void aCameraThatOpensClearsTheLine()
    {
        fake_uvc::reset();
        fake_uvc::add_camera(cameraOpening(UVC_ERROR_ACCESS));
        fake_uvc::add_camera(cameraOpening(0));
        const StartedWindow started = startWindow();
        auto *selector = started.window->findChild<QComboBox *>(QStringLiteral("Box_Camera_USB"));
        QCOMPARE(started.status(), QStringLiteral("permission denied: install the udev rule, see README"));
        // Start-up has tried the refused camera, at index 0. Moving to index 1 is a real change,
        // so the combo box signals it, and the plain comparison shows that the line is already
        // cleared when the call returns.
        selector->setCurrentIndex(1);
        QCOMPARE(started.status(), QString());
        selector->setCurrentIndex(0);
        QCOMPARE(started.status(), QStringLiteral("permission denied: install the udev rule, see README"));
    }

    // A camera that stops answering a request: the line says so, and once
    // the request comes back it says what became of the camera.
    void aCameraThatStopsAnswering_data()
    {
        QTest::addColumn<bool>("unplugged");
        QTest::addColumn<QString>("status");
        QTest::newRow("answers again") << false << "";
        QTest::newRow("unplugged") << true << "camera disconnected";
    }
    void aCameraThatStopsAnswering()
    {
        QFETCH(bool, unplugged);
        QFETCH(QString, status);
        fake_uvc::reset();
        fake_uvc::add_camera(cameraOpening(0));
        const StartedWindow started = startWindow();
        QCOMPARE(started.status(), QString());
        auto *controller = started.window->findChild<CameraController *>();
        QVERIFY(controller);
        // A short deadline, set before the request is made, keeps the test from waiting long for
        // the silent camera.
        controller->setAnswerDeadline(std::chrono::milliseconds(200));
        // Silenced only after start-up, so that the window opens the camera normally and just the
        // brightness request below goes unanswered.
        fake_uvc::camera(0).silent = {"uvc_set_brightness"};
        buildImagePanel(started.window.get());
        // Emitted by hand, the signal reaches the window's handlers without a mouse drag. The text
        // is compared without retrying, so the handler must have given up waiting and set the line
        // before emit returns.
        emit started.window->findChild<QSlider *>(QStringLiteral("Slider_Brightness"))
            ->sliderMoved(5);
        QCOMPARE(started.status(), QStringLiteral("camera not responding"));

        if (unplugged)
            fake_uvc::unplug(0);
        else
            fake_uvc::answer_silent();
        // The held request comes back in its own time, so this retries until the line changes: to
        // empty if the camera answered, to the disconnected text if it was unplugged.
        QTRY_COMPARE(started.status(), status);
    }

    // In the window, the line is the right panel's own label, empty at start.
    void theWindowsLineIsInTheRightPanel()
    {
        MainWindow window;
        auto *right = window.findChild<QWidget *>(QStringLiteral("Win_Right"));
        auto *label = window.findChild<QLabel *>(QStringLiteral("Label_Status"));
        QVERIFY(label);
        QCOMPARE(label->parentWidget(), right);
        // No start-up slot has run here, so this is the label as the constructor leaves it.
        QVERIFY(label->text().isEmpty());
        window.setStatusText(QStringLiteral("camera disconnected"));
        QCOMPARE(label->text(), QStringLiteral("camera disconnected"));
    }
};

// The application object must exist before any widget is made. qExec returns the number of
// failures, so the process exits with 0 only when all tests pass.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TestStatusLine test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_statusline.moc"
