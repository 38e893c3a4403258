// SPDX-License-Identifier: MIT
// The window in the user's language, built by the program's own translation
// loading: under a German LANG the German texts (the panel's and Qt's own),
// under any other the English source texts exactly. CTest runs it under
// LANG=de_DE.UTF-8 and LANG=C; by hand, set LANG and clear LC_ALL.

#include <QAction>
#include <QCommandLineParser>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <memory>

#include "fake_uvc.h"
#include "localization.h"
#include "mainwindow.h"
#include "uidriver.h"
#include "videosharing.h"
#include "winleft.h"

namespace {

bool germanExpected() { return qEnvironmentVariable("LANG").startsWith(QLatin1String("de")); }

// The text of the widget named `name` inside panel `panel` (the two panels
// reuse label names).
QString textOf(QWidget *window, const char *panel, const char *name)
{
    auto *host = window->findChild<QWidget *>(QLatin1String(panel));
    if (!host)
        return QStringLiteral("<no %1>").arg(QLatin1String(panel));
    QObject *widget = host->findChild<QObject *>(QLatin1String(name));
    if (!widget)
        return QStringLiteral("<no %1>").arg(QLatin1String(name));
    return widget->property("text").toString();
}

} // namespace

class TestTranslations : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        fake_uvc::reset();
        installTranslations(*qApp, QStringLiteral(PTZ_TRANSLATIONS_DIR));
        catcher_ = std::make_unique<WarningCatcher>();
        window_ = std::make_unique<MainWindow>();
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        // With no camera the start-up says so once; from then on the window
        // is idle.
        QTRY_COMPARE(catcher_->count(), 1);
        // The image panel's texts are looked up when its form is made.
        buildImagePanel(window_.get());
    }

    // The start-up's warning without a camera, caught in initTestCase.
    void noCameraWarning()
    {
        QCOMPARE(catcher_->boxes(),
                 QStringList{germanExpected() ? QStringLiteral("Warnung / Kein Gerät geöffnet!")
                                              : QStringLiteral("Warning / No device open!")});
    }

    // The status line's reason, set by the same start-up.
    void statusLine()
    {
        auto *line = window_->findChild<QLabel *>(QStringLiteral("Label_Status"));
        QVERIFY(line);
        QCOMPARE(line->text(),
                 germanExpected() ? QStringLiteral("Keine PTZ-Kamera gefunden (USB-Produkt-ID 8888)")
                                  : QStringLiteral("No PTZ camera found (USB product id 8888)"));
    }

    // The program's own start: it finds the translations beside itself, and
    // its help, Qt's part of it included, is in the same language.
    void programHelp()
    {
        QProcess program;
        program.start(QStringLiteral(PTZ_PANEL), {QStringLiteral("--help")});
        QVERIFY(program.waitForFinished(10000));
        QCOMPARE(program.exitCode(), 0);
        const QString help = QString::fromUtf8(program.readAllStandardOutput());
        const QStringList expected = germanExpected()
            ? QStringList{QStringLiteral("Bedienfeld für USB-PTZ-Kameras."),
                          QStringLiteral("Zeigt Versionsinformation an."),
                          QStringLiteral("Mit --headless die zu öffnende Kamera")}
            : QStringList{QStringLiteral("Control panel for USB PTZ cameras."),
                          QStringLiteral("Displays version information."),
                          QStringLiteral("With --headless, the camera to open")};
        for (const QString &text : expected)
            QVERIFY2(help.contains(text), qPrintable(help));
    }

    void formTexts_data()
    {
        QTest::addColumn<QString>("panel");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("german");
        const struct {
            const char *panel, *name, *english, *german;
        } rows[] = {
            {"Win_Left", "label_15", "Brightness", "Helligkeit"},
            {"Win_Left", "label_11", "WhiteBalance", "Weißabgleich"},
            {"Win_Left", "label_12", "BackLight", "Gegenlicht"},
            {"Win_Left", "label_25", "Flicker", "Netz"},
            {"Win_Left", "BT_Flip", "Flip", "Kippen"},
            {"Win_Left", "BT_Mirror", "Mirror", "Spiegel"},
            {"Win_Left", "BT_Menu", "Menu", "Menü"},
            {"Win_Left", "BT_AI", "Ai Auto", "KI Auto"},
            {"Win_Right", "BT_Set", "Set", "Setzen"},
            {"Win_Right", "BT_Clear", "Clear", "Löschen"},
            {"Win_Right", "label_10", "Device", "Gerät"},
        };
        for (const auto &row : rows)
            QTest::newRow(row.name) << row.panel << row.name << QString::fromUtf8(row.english)
                                    << QString::fromUtf8(row.german);
    }
    void formTexts()
    {
        QFETCH(QString, panel);
        QFETCH(QString, name);
        QFETCH(QString, english);
        QFETCH(QString, german);
        QCOMPARE(textOf(window_.get(), qPrintable(panel), qPrintable(name)),
                 germanExpected() ? german : english);
    }

    // What a screen reader says.
    void accessibleNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("german");
        QTest::newRow("BT_Close") << "BT_Close" << "Close" << QStringLiteral("Schließen");
        QTest::newRow("BT_Set") << "BT_Set" << "Store preset" << QStringLiteral("Position speichern");
        QTest::newRow("Slider_Fucus") << "Slider_Fucus" << "Focus" << QStringLiteral("Fokus");
        QTest::newRow("BT_Reset") << "BT_Reset" << "Reset image" << QStringLiteral("Bild zurücksetzen");
    }
    void accessibleNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, english);
        QFETCH(QString, german);
        auto *widget = window_->findChild<QWidget *>(name);
        QVERIFY(widget);
        QCOMPARE(widget->accessibleName(), germanExpected() ? german : english);
    }

    // The list of keys that F1 opens.
    void keyList()
    {
        window_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
        QTest::keyClick(window_.get(), Qt::Key_F1);
        auto *help = window_->findChild<QDialog *>(QStringLiteral("KeyHelp"));
        QVERIFY(help);
        QCOMPARE(help->windowTitle(), germanExpected() ? QStringLiteral("Tasten von PTZ Panel")
                                                       : QStringLiteral("PTZ Panel keys"));
        const QString table = help->findChild<QLabel *>(QStringLiteral("KeyHelpTable"))->text();
        QVERIFY2(table.contains(germanExpected() ? QStringLiteral("Solange gedrückt")
                                                 : QStringLiteral("While held")),
                 qPrintable(table));
        help->close();
    }

    void flickerChoices()
    {
        auto *box = window_->findChild<QComboBox *>(QStringLiteral("ComboBox_Flicker"));
        QVERIFY(box);
        const QStringList english{"OFF", "50Hz", "60Hz"};
        const QStringList german{"AUS", "50 Hz", "60 Hz"};
        QStringList shown;
        for (int i = 0; i < box->count(); ++i)
            shown << box->itemText(i);
        QCOMPARE(shown, germanExpected() ? german : english);
    }

    // The AI button's texts are set by the panel's code, not by its form.
    void aiButtonTexts()
    {
        auto *button = window_->findChild<QPushButton *>(QStringLiteral("BT_AI"));
        QVERIFY(button);
        ai_flag = 1;
        button->click();
        QCOMPARE(button->text(), QStringLiteral("AUTO"));
        button->click();
        QCOMPARE(button->text(), germanExpected() ? QStringLiteral("Manuell")
                                                  : QStringLiteral("Manual"));
    }

    // Qt's own texts follow: the context menu of a (read-only) value field.
    void qtTexts()
    {
        auto *field = window_->findChild<QLineEdit *>(QStringLiteral("v_brightness"));
        QVERIFY(field);
        std::unique_ptr<QMenu> menu(field->createStandardContextMenu());
        QVERIFY(!menu->actions().isEmpty());
        const QString copy = menu->actions().first()->text().section(QLatin1Char('\t'), 0, 0);
        QCOMPARE(copy, germanExpected() ? QStringLiteral("&Kopieren") : QStringLiteral("&Copy"));
    }

    // Why the video is not shared, said once at start: the reason is in the
    // user's language as well as the sentence around it. Here PipeWire is
    // not running, as no PipeWire listens in an empty runtime directory.
    void videoSharingOff()
    {
        QTemporaryDir runtime;
        QVERIFY(runtime.isValid());
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
        qunsetenv("PIPEWIRE_REMOTE");
        QCommandLineParser parser;
        addVideoOptions(parser);
        QVERIFY(parser.parse({QStringLiteral("ptz-panel")}));
        const QString off = planVideo(parser).offMessage;
        QCOMPARE(off, germanExpected() ? QStringLiteral("Videofreigabe ist aus: PipeWire läuft nicht")
                                       : QStringLiteral("Video sharing is off: PipeWire is not running"));
    }

    void cleanupTestCase()
    {
        window_.reset();
        catcher_.reset();
    }

private:
    std::unique_ptr<WarningCatcher> catcher_;
    std::unique_ptr<MainWindow> window_;
};

QTEST_MAIN(TestTranslations)
#include "test_translations.moc"
