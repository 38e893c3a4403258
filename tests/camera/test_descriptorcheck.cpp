// SPDX-License-Identifier: MIT
// The descriptor check before uvc_open, on hand-made configurations: sound
// layouts as cameras have them, and the malformed ones that crash libuvc
// or make it read past its buffers.

#include "descriptorcheck.h"

#include <QtTest>

#include <map>

using descriptorcheck::ConfigurationView;
using descriptorcheck::InterfaceView;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Builds USB configurations byte by byte and checks which fault, if any, the descriptor check
// names in them. Small builders make single descriptors, cat() joins them into the block of one
// interface, control() and streaming() wrap a block as an interface, and configuration() lists the
// interfaces. The builders take the declared counts apart from the length, so a row can make the
// two disagree. Each row pairs such a configuration with a part of the expected message, and the
// test slot compares it with what the check returns.
constexpr std::uint8_t kCs = 0x24;

// Keeps the given order, which matters to the check: a frame descriptor placed ahead of its format
// is a fault of its own.
Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes &p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// A class-specific descriptor of `length` bytes, zero but for these fields.
Bytes unit(std::uint8_t subtype, std::size_t length, const std::map<std::size_t, std::uint8_t> &fields = {})
{
    // The length must be at least 3 for the writes below, and at most 255 to fit the length byte.
    Bytes d(length, 0);
    d[0] = static_cast<std::uint8_t>(length);
    d[1] = kCs;
    d[2] = subtype;
    // Fields past the end are dropped, so a builder can cut a descriptor short with its usual
    // field list: processingUnit(2, 7) loses bytes 7 and 8.
    for (const auto &[at, value] : fields)
        if (at < length)
            d[at] = value;
    return d;
}

// VideoControl units with the sizes they declare; the length defaults to
// what those sizes need (with the trailing string index).
Bytes header(Bytes interfaces, std::uint16_t bcd = 0x0110)
{
    // The braces at the calls list interface numbers, not a size: header({0}) names interface 0.
    // Byte 11 holds their count and the numbers follow from byte 12, so the length byte is set
    // again once they are appended; header({1, 2}) is 14 bytes long.
    Bytes d = unit(0x01, 12, {{3, bcd & 0xFF}, {4, bcd >> 8}, {11, std::uint8_t(interfaces.size())}});
    d.insert(d.end(), interfaces.begin(), interfaces.end());
    d[0] = static_cast<std::uint8_t>(d.size());
    return d;
}
// Byte 14 holds the control size and the control bytes follow from 15, so the default is 15 + 3 =
// 18 bytes. A length of 0 means this computed one, here and in the other builders that default to
// it.
Bytes cameraTerminal(std::uint8_t controlSize = 3, std::size_t length = 0)
{
    return unit(0x02, length ? length : 15u + controlSize,
                {{3, 1}, {4, 0x01}, {5, 0x02}, {14, controlSize}, {15, 0x0A}});
}
// Shares subtype 0x02 with the camera terminal and differs in the terminal type at bytes 4 and 5.
// Its 8 bytes are complete, though they end before byte 14, where a camera terminal has its
// control size.
Bytes inputTerminal(std::size_t length = 8) { return unit(0x02, length, {{3, 5}, {4, 0x01}, {5, 0x04}}); }
Bytes outputTerminal() { return unit(0x03, 9, {{3, 3}, {4, 0x01}, {5, 0x01}, {7, 2}}); }
// The control bytes start at 8, so 8 + controlSize bytes are enough for the check; the default has
// two more behind them, 12 for a control size of 2.
Bytes processingUnit(std::uint8_t controlSize = 2, std::size_t length = 0)
{
    return unit(0x05, length ? length : 10u + controlSize, {{3, 2}, {4, 1}, {7, controlSize}, {8, 0x7F}});
}
// The input ids start at byte 5, one byte each; the default length leaves one more byte behind
// them.
Bytes selectorUnit(std::uint8_t inputs = 1, std::size_t length = 0)
{
    return unit(0x04, length ? length : 6u + inputs, {{3, 4}, {4, inputs}, {5, 1}});
}
// The control size sits behind the input ids, at 22 + inputs, so its place depends on a count from
// the same descriptor. With one input it is byte 23, the control bytes start at 24, and the
// default length is 24 + 1 + 2 = 27.
Bytes extensionUnit(std::uint8_t inputs = 1, std::uint8_t controlSize = 2, std::size_t length = 0,
                    std::uint8_t id = 6)
{
    return unit(0x06, length ? length : 24u + inputs + controlSize,
                {{3, id}, {4, 0x5A}, {20, 8}, {21, inputs}, {22, 2}, {std::size_t(22) + inputs, controlSize}});
}

// VideoStreaming descriptors.
Bytes inputHeader(std::uint8_t formats = 1) { return unit(0x01, 13u + formats, {{3, formats}, {6, 0x81}, {8, 3}, {12, 1}}); }
Bytes mjpegFormat(std::size_t length = 11) { return unit(0x06, length, {{3, 1}, {4, 1}, {6, 1}}); }
Bytes uncompressedFormat() { return unit(0x04, 27, {{3, 2}, {4, 1}, {21, 16}, {22, 1}}); }
Bytes frameBasedFormat() { return unit(0x10, 28, {{3, 3}, {4, 1}, {21, 16}, {22, 1}}); }
// A frame with `intervals` discrete intervals, or a continuous range when 0.
Bytes frame(std::uint8_t subtype, std::uint8_t intervals, std::size_t length = 0)
{
    // Subtype 0x11, the frame-based one, keeps its interval count at byte 21, the other two at 25.
    // In all of them the intervals start at 26 with 4 bytes each; a count of 0 stands for three
    // values, 26 + 12 = 38 bytes.
    const std::size_t countAt = subtype == 0x11 ? 21 : 25;
    return unit(subtype, length ? length : 26u + 4u * (intervals ? intervals : 3), {{3, 1}, {countAt, intervals}});
}
Bytes colorMatching() { return unit(0x0D, 6, {{3, 1}, {4, 1}, {5, 4}}); }

// The declared endpoint count and the presence of the array are set apart, so that a row can
// declare an endpoint that is not there.
InterfaceView control(Bytes extra, std::uint8_t endpoints = 1, bool endpointsPresent = true)
{
    InterfaceView v;
    v.interfaceClass = 0x0E;
    v.interfaceSubClass = 0x01;
    v.numEndpoints = endpoints;
    v.endpointsPresent = endpointsPresent;
    v.extra = std::move(extra);
    return v;
}
InterfaceView streaming(Bytes extra = cat({inputHeader(), mjpegFormat(), frame(0x07, 1)}))
{
    InterfaceView v;
    v.interfaceClass = 0x0E;
    v.interfaceSubClass = 0x02;
    v.numEndpoints = 1;
    v.extra = std::move(extra);
    return v;
}

// The emulated camera's own VideoControl block.
Bytes plainBlock() { return cat({header({1}), cameraTerminal(), processingUnit(), outputTerminal()}); }

// An interface's place in the list is the number by which headers and fault messages refer to it.
ConfigurationView configuration(std::vector<InterfaceView> interfaces) { return {std::move(interfaces)}; }

} // namespace

// Lets addColumn and QFETCH carry whole configurations. The macro must stand outside any
// namespace, hence below the closing brace.
Q_DECLARE_METATYPE(ConfigurationView)

class TestDescriptorCheck : public QObject
{
    Q_OBJECT

private slots:
    void configurationFault_data();
    void configurationFault();
    void unreadableCameraIsNotRefused();
};

void TestDescriptorCheck::configurationFault_data()
{
    QTest::addColumn<ConfigurationView>("config");
    QTest::addColumn<QString>("fault");   // a part of the fault named; empty: sound

    // Sound layouts, as cameras have them.
    QTest::newRow("emulated camera") << configuration({control(plainBlock()), streaming()}) << "";
    // The 11-byte processing unit has one byte fewer behind its control bytes than the default,
    // and frame(0x05, 0) brings in a continuous interval range.
    QTest::newRow("UVC 1.0 webcam with an extension unit and two formats")
        << configuration({control(cat({header({1}, 0x0100), cameraTerminal(3), processingUnit(2, 11),
                                       extensionUnit(1, 2), outputTerminal()})),
                          streaming(cat({inputHeader(2), mjpegFormat(), frame(0x07, 1), frame(0x07, 4),
                                         uncompressedFormat(), frame(0x05, 0), colorMatching()}))})
        << "";
    // The 0 passed as length keeps the computed one, so that the two extension units can be given
    // the different ids 6 and 7.
    QTest::newRow("PTZ camera: selector, extension units, two streaming interfaces")
        << configuration({control(cat({header({1, 2}), cameraTerminal(3), inputTerminal(), selectorUnit(2),
                                       processingUnit(3), extensionUnit(1, 3, 0, 6), extensionUnit(1, 4, 0, 7),
                                       outputTerminal()})),
                          streaming(), streaming(cat({inputHeader(), frameBasedFormat(), frame(0x11, 2)}))})
        << "";
    // The header names interface 0, which is the streaming one here because it is listed first.
    QTest::newRow("streaming interface first")
        << configuration({streaming(), control(cat({header({0}), cameraTerminal(), outputTerminal()}))}) << "";
    // A missing endpoint array is no fault when no endpoint is declared.
    QTest::newRow("no status endpoint") << configuration({control(plainBlock(), 0, false), streaming()}) << "";
    // Descriptors of other types are stepped over by their length. Two bytes are enough for them,
    // whereas a class-specific one of that length is refused in a later row.
    QTest::newRow("vendor descriptor in the block")
        << configuration({control(cat({header({1}), Bytes{2, 0x41}, cameraTerminal(), Bytes{4, 0x42, 9, 9}})),
                          streaming()})
        << "";
    // The smallest sound lengths, with nothing behind the counted bytes: 15 + 3 = 18, 8 + 2 = 10,
    // 5 + 1 = 6 and 23 + 1 + 2 = 26.
    QTest::newRow("unit sizes exactly at their bLength")
        << configuration({control(cat({header({1}), cameraTerminal(3, 18), processingUnit(2, 10),
                                       selectorUnit(1, 6), extensionUnit(1, 2, 26)})),
                          streaming()})
        << "";

    // The layouts that crash libuvc or make it read past its buffers.
    QTest::newRow("header names a missing interface")
        << configuration({control(cat({header({5}), cameraTerminal()})), streaming()})
        << "names interface 5, but the configuration has 2";
    // The block is empty as well; the expected text requires the endpoint to be the fault that is
    // named.
    QTest::newRow("endpoint array missing")
        << configuration({streaming(), control({}, 1, false)}) << "declares 1 endpoint, but";
    QTest::newRow("processing unit bControlSize past bLength")
        << configuration({control(cat({header({1}), cameraTerminal(), processingUnit(40, 12)})), streaming()})
        << "processing unit declares 40 control bytes, more than its 12 bytes";
    QTest::newRow("camera terminal bControlSize past bLength")
        << configuration({control(cat({header({1}), cameraTerminal(40, 18)})), streaming()})
        << "camera terminal declares 40 control bytes, more than its 18 bytes";
    // With 60 inputs the control size would sit at byte 82 of a 27-byte unit, so the inputs must
    // be checked before it is read.
    QTest::newRow("extension unit bNrInPins past bLength")
        << configuration({control(cat({header({1}), extensionUnit(60, 2, 27)})), streaming()})
        << "extension unit declares 60 inputs";

    // Further faults of the same kinds.
    QTest::newRow("extension unit bControlSize past bLength")
        << configuration({control(cat({header({1}), extensionUnit(1, 30, 27)})), streaming()})
        << "extension unit declares 30 control bytes";
    QTest::newRow("processing unit one control byte short")
        << configuration({control(cat({header({1}), processingUnit(2, 9)})), streaming()})
        << "processing unit declares 2 control bytes, more than its 9 bytes";
    // One input and two control bytes need 23 + 1 + 2 = 26 bytes, one more than there are.
    QTest::newRow("extension unit one control byte short")
        << configuration({control(cat({header({1}), extensionUnit(1, 2, 25)})), streaming()})
        << "extension unit declares 2 control bytes, more than its 25 bytes";
    // Nine input ids from byte 5 on need 14 bytes.
    QTest::newRow("selector unit inputs past bLength")
        << configuration({control(cat({header({1}), selectorUnit(9, 7)})), streaming()})
        << "selector unit declares 9 inputs";
    // Seven bytes end at index 6, just before the control size at 7, so there is no count to judge
    // and the fixed part is reported instead.
    QTest::newRow("processing unit cut before bControlSize")
        << configuration({control(cat({header({1}), processingUnit(2, 7)})), streaming()})
        << "processing unit of 7 bytes is shorter than its 8 fixed bytes";
    QTest::newRow("input terminal cut short")
        << configuration({control(cat({header({1}), inputTerminal(5)})), streaming()}) << "input terminal of 5";
    // Made with unit() because header() starts from 12 bytes; at 11 the interface count at byte 11
    // is missing.
    QTest::newRow("header shorter than its fixed part")
        << configuration({control(unit(0x01, 11, {{3, 0x10}, {4, 0x01}})), streaming()})
        << "header of 11 bytes";
    // Written out by hand, since unit() would supply all 40 bytes that the length claims.
    QTest::newRow("descriptor runs past the block")
        << configuration({control(cat({header({1}), Bytes{40, kCs, 0x02, 1}})), streaming()})
        << "runs past the end of its block (4 bytes left)";
    // A walk that advances by the length would stay on this descriptor for good.
    QTest::newRow("bLength 0") << configuration({control(cat({header({1}), Bytes{0, kCs, 0x02}})), streaming()})
                               << "has bLength 0";
    // Two bytes hold length and type but no subtype, which a class-specific descriptor needs.
    QTest::newRow("class-specific bLength 2")
        << configuration({control(cat({header({1}), Bytes{2, kCs}})), streaming()}) << "has bLength 2";
    QTest::newRow("no VideoControl interface") << configuration({streaming()}) << "no VideoControl interface";
    InterfaceView empty;
    empty.hasSetting = false;
    // The header names interface 1, so nothing refers to the empty interface 0; it is a fault
    // because it comes before the VideoControl interface.
    QTest::newRow("interface without settings before the VideoControl interface")
        << configuration({empty, control(plainBlock())}) << "interface 0 of the configuration has no settings";
    // Here the empty interface is number 1, the very one the header in plainBlock() names.
    QTest::newRow("named streaming interface without settings")
        << configuration({control(plainBlock()), empty}) << "interface 1 of the configuration has no settings";
    QTest::newRow("streaming bLength 0")
        << configuration({control(plainBlock()), streaming(cat({inputHeader(), Bytes{0, kCs, 0x06}}))})
        << "VideoStreaming descriptor has bLength 0";
    QTest::newRow("frame before any format")
        << configuration({control(plainBlock()), streaming(cat({inputHeader(), frame(0x07, 1)}))})
        << "comes before any format";
    QTest::newRow("MJPEG format cut short")
        << configuration({control(plainBlock()), streaming(cat({inputHeader(), mjpegFormat(9)}))})
        << "MJPEG format descriptor of 9 bytes";
    // Five intervals need 26 + 5 * 4 = 46 bytes.
    QTest::newRow("frame intervals past bLength")
        << configuration({control(plainBlock()), streaming(cat({inputHeader(), mjpegFormat(), frame(0x07, 5, 30)}))})
        << "declares 5 frame intervals, more than its 30 bytes";
    QTest::newRow("continuous frame range cut short")
        << configuration({control(plainBlock()), streaming(cat({inputHeader(), frameBasedFormat(), frame(0x11, 0, 30)}))})
        << "continuous range of 30 bytes is shorter than its 38 fixed bytes";
}

void TestDescriptorCheck::configurationFault()
{
    QFETCH(ConfigurationView, config);
    QFETCH(QString, fault);
    const QString found = QString::fromStdString(descriptorcheck::configurationFault(config));
    // A sound layout needs the exact comparison: every string contains an empty one, so contains()
    // would pass whatever fault was found.
    if (fault.isEmpty())
        QCOMPARE(found, QString());
    else
        QVERIFY2(found.contains(fault), qPrintable("found: \"" + found + '"'));
}

// No device sits at address 0 of bus 0: the check has nothing to read and
// leaves the decision to uvc_open.
void TestDescriptorCheck::unreadableCameraIsNotRefused()
{
    // The first check shows that nothing was read, the second that this alone gives no reason to
    // refuse.
    QCOMPARE(descriptorcheck::readConfiguration(0, 0, 0x8888).has_value(), false);
    QCOMPARE(QString::fromStdString(descriptorcheck::openRefusal(0, 0, 0x8888)), QString());
}

// Creates a core application without a GUI, so the test needs no display.
QTEST_GUILESS_MAIN(TestDescriptorCheck)
#include "test_descriptorcheck.moc"
