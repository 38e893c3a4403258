// SPDX-License-Identifier: MIT
// The udev rule of packaging/ as udev applies it: `udevadm test` on
// emulated devices of the umockdev bus, with the rule as the only one
// udev reads. Only a device with product id 8888 and a video control
// interface gets the uaccess tag.
//
// udevadm reads its rules from fixed directories; the test runs it in a
// mount namespace of its own (unshare), where those directories are empty
// and /run/udev/rules.d holds the rule and, in front of it, the one line of
// udev's 50-udev-default.rules that it depends on. Without udevadm (the udev
// package) or without user namespaces the test is skipped; PTZ_UDEVADM
// names a udevadm binary to use instead of the one on the PATH.

#include "emucam.h"

#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

using namespace emucam;

namespace {

using Bytes = std::vector<std::uint8_t>;

// A configuration of interfaces of these classes (class, subclass,
// protocol), each with one bulk endpoint; udev's usb_id reads the
// interface descriptors alone.
CameraConfig device(std::uint16_t productId, std::initializer_list<Bytes> interfaces)
{
    Bytes body;
    std::uint8_t number = 0;
    for (const Bytes &classes : interfaces) {
        body.insert(body.end(), {9, 0x04, number, 0, 1, classes[0], classes[1], classes[2], 0});
        body.insert(body.end(), {7, 0x05, std::uint8_t(0x81 + number), 0x02, 0x00, 0x02, 0});
        ++number;
    }
    Bytes config = {9, 0x02, std::uint8_t(9 + body.size()), 0, number, 1, 0, 0x80, 250};
    config.insert(config.end(), body.begin(), body.end());
    CameraConfig c;
    c.productId = productId;
    c.rawConfiguration = config;
    return c;
}

// Mount namespace set-up, then udevadm: $1 the rule, $2 udevadm, $3 the
// device's sysfs path.
const char kScript[] = R"(set -e
for d in /etc/udev/rules.d /lib/udev/rules.d /usr/lib/udev/rules.d /usr/local/lib/udev/rules.d; do
    if [ -d "$d" ]; then mount -t tmpfs tmpfs "$d"; fi
done
mount -t tmpfs tmpfs /run
mkdir -p /run/udev/rules.d
echo 'SUBSYSTEM=="usb", ENV{DEVTYPE}=="usb_device", IMPORT{builtin}="usb_id"' >/run/udev/rules.d/50-usb-id.rules
cp "$1" /run/udev/rules.d/
exec "$2" test --action=add "$3"
)";

QString udevadm()
{
    const QString given = qEnvironmentVariable("PTZ_UDEVADM");
    if (!given.isEmpty())
        return given;
    QString found = QStandardPaths::findExecutable("udevadm");
    if (found.isEmpty())
        found = QStandardPaths::findExecutable("udevadm", {"/usr/sbin", "/sbin", "/usr/bin", "/bin"});
    return found;
}

// The properties `udevadm test` prints for the device, by name.
QMap<QString, QString> properties(const QByteArray &output)
{
    QMap<QString, QString> found;
    for (const QByteArray &line : output.split('\n')) {
        const int equals = line.indexOf('=');
        if (equals > 0 && !line.contains(' '))
            found.insert(QString::fromLatin1(line.left(equals)), QString::fromLatin1(line.mid(equals + 1)));
    }
    return found;
}

} // namespace

Q_DECLARE_METATYPE(CameraConfig)

class TestUdevRule : public QObject
{
    Q_OBJECT

public:
    explicit TestUdevRule(EmulatedBus &bus) : bus_(bus) {}

private slots:
    void initTestCase();
    void uaccessOnlyForVideoControl_data();
    void uaccessOnlyForVideoControl();

private:
    EmulatedBus &bus_;
    QString tool_;
};

void TestUdevRule::initTestCase()
{
    tool_ = udevadm();
    if (tool_.isEmpty())
        QSKIP("udevadm is not installed (package udev); PTZ_UDEVADM may name one");
    QProcess probe;
    probe.start("unshare", {"-U", "-r", "-m", "true"});
    if (!probe.waitForFinished(10000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        QSKIP("no user and mount namespaces here (unshare -U -r -m)");
}

void TestUdevRule::uaccessOnlyForVideoControl_data()
{
    QTest::addColumn<CameraConfig>("config");
    QTest::addColumn<QString>("interfaces");   // ID_USB_INTERFACES as usb_id found it
    QTest::addColumn<bool>("tagged");
    const Bytes videoControl = {0x0E, 0x01, 0x00};
    const Bytes videoStreaming = {0x0E, 0x02, 0x00};
    QTest::newRow("emulated PTZ camera") << CameraConfig() << ":0e0100:0e0200:" << true;
    QTest::newRow("camera with a microphone first")
        << device(0x8888, {{0x01, 0x01, 0x00}, {0x01, 0x02, 0x00}, videoControl, videoStreaming})
        << ":010100:010200:0e0100:0e0200:" << true;
    QTest::newRow("storage with product id 8888") << device(0x8888, {{0x08, 0x06, 0x50}}) << ":080650:" << false;
    QTest::newRow("serial adapter with product id 8888")
        << device(0x8888, {{0xFF, 0xFF, 0xFF}}) << ":ffffff:" << false;
    QTest::newRow("streaming only, no video control")
        << device(0x8888, {videoStreaming}) << ":0e0200:" << false;
    QTest::newRow("webcam with another product id")
        << device(0x0102, {videoControl, videoStreaming}) << ":0e0100:0e0200:" << false;
}

void TestUdevRule::uaccessOnlyForVideoControl()
{
    QFETCH(CameraConfig, config);
    QFETCH(QString, interfaces);
    QFETCH(bool, tagged);
    const int id = bus_.addCamera(config);
    QProcess run;
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start("unshare", {"-U", "-r", "-m", "--propagation", "private", "sh", "-c", kScript, "sh",
                          PTZ_UDEV_RULE, tool_, QString::fromStdString(bus_.sysfsPath(id))});
    const bool finished = run.waitForFinished(60000);
    const QByteArray output = run.readAll();
    bus_.unplug(id);
    QVERIFY2(finished && run.exitCode() == 0, output.constData());
    QVERIFY2(output.contains("Reading rules file: /run/udev/rules.d/70-ptz-panel.rules"), output.constData());
    const QMap<QString, QString> found = properties(output);
    // What udevadm printed last: the device's properties.
    const QByteArray shown = output.right(1200);
    QVERIFY2(found.value("ID_USB_INTERFACES") == interfaces, shown.constData());
    QVERIFY2(found.value("TAGS").contains(":uaccess:") == tagged, shown.constData());
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    EmulatedBus bus;
    TestUdevRule test(bus);
    return QTest::qExec(&test, argc, argv);
}

#include "test_udevrule.moc"
