// SPDX-License-Identifier: MIT
// The program's libuvc and libusb, loaded on first use: a call reaches the
// loaded library's function with its arguments, and a library that is not
// there or a function it lacks make the call fail without a crash, with the
// reason in uvc_strerror's answer.

#include "uvcruntime.h"

#include <QtTest>

#include <libusb.h>
#include <libuvc/libuvc.h>

class TestUvcRuntime : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { uvcruntime::setLibraryNames(UVC_STUB, "libptz-missing-usb.so.0"); }

    // Runs first: the first failure is the one uvc_strerror tells.
    void missingLibraryFails()
    {
        libusb_context *context = nullptr;
        QCOMPARE(libusb_init(&context), int(LIBUSB_ERROR_NOT_SUPPORTED));
        QCOMPARE(context, nullptr);
        QCOMPARE(libusb_has_capability(LIBUSB_CAP_HAS_HOTPLUG), 0);
        libusb_device **list = nullptr;
        QVERIFY(libusb_get_device_list(nullptr, &list) < 0);
        QCOMPARE(list, nullptr);
        libusb_exit(nullptr);   // nothing to do, and no crash

        // The stand-in has no uvc_strerror either: the answer is the reason.
        const QString reason = QString::fromUtf8(uvc_strerror(UVC_ERROR_OTHER));
        QVERIFY2(reason.startsWith("libusb could not be loaded: ") && reason.contains("libptz-missing-usb.so.0"),
                 qPrintable(reason));
    }

    void callsReachTheLoadedLibrary()
    {
        auto *usb = reinterpret_cast<libusb_context *>(0x1234);
        uvc_context_t *context = nullptr;
        QCOMPARE(uvc_init(&context, usb), UVC_ERROR_BUSY);
        QCOMPARE(static_cast<void *>(context), static_cast<void *>(usb));
        unsigned char data[4] = {};
        QCOMPARE(uvc_get_ctrl(nullptr, 3, 5, data, 2, UVC_GET_MAX), 3521);
        QCOMPARE(data[0], 42);
    }

    void missingFunctionFails()
    {
        uvc_device_t **list = nullptr;
        QCOMPARE(uvc_get_device_list(nullptr, &list), UVC_ERROR_OTHER);
        QCOMPARE(list, nullptr);
        QCOMPARE(uvc_get_device_list(nullptr, &list), UVC_ERROR_OTHER);   // looked up once, still absent
        QCOMPARE(uvc_get_device(nullptr), nullptr);
        uvc_exit(nullptr);
    }
};

QTEST_GUILESS_MAIN(TestUvcRuntime)
#include "test_uvcruntime.moc"
