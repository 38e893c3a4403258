// SPDX-License-Identifier: MIT
#ifndef PTZ_TESTS_E2E_UVCSESSION_H
#define PTZ_TESTS_E2E_UVCSESSION_H

// A libuvc context with its device list and at most one open camera, as a
// caller of the real libuvc holds them.

#include <libuvc/libuvc.h>

#include <cstdint>

// The VideoControl interface's request-error-code control (entity 0).
constexpr std::uint8_t kInterfaceEntity = 0;
constexpr std::uint8_t kRequestErrorCodeSelector = 0x02;

class UvcSession {
public:
    UvcSession() { ok_ = uvc_init(&ctx_, nullptr) == UVC_SUCCESS; }
    ~UvcSession()
    {
        if (!releasable())
            return;
        if (devh_)
            uvc_close(devh_);
        uvc_exit(ctx_);
    }
    UvcSession(const UvcSession &) = delete;
    UvcSession &operator=(const UvcSession &) = delete;

    bool ok() const { return ok_; }
    uvc_context_t *context() const { return ctx_; }
    uvc_device_handle_t *handle() const { return devh_; }

    // Device numbers of the devices libuvc lists now, in its order.
    template <typename F> void forEachDevice(F f) const
    {
        uvc_device_t **list = nullptr;
        if (uvc_get_device_list(ctx_, &list) != UVC_SUCCESS)
            return;
        for (int i = 0; list[i]; ++i)
            f(list[i]);
        uvc_free_device_list(list, 1);
    }

    bool lists(int deviceNumber) const
    {
        bool found = false;
        forEachDevice([&](uvc_device_t *dev) {
            found = found || uvc_get_device_address(dev) == deviceNumber;
        });
        return found;
    }

    // Opens the device with this number on bus 1; UVC_SUCCESS or the error.
    int open(int deviceNumber)
    {
        int result = UVC_ERROR_NO_DEVICE;
        forEachDevice([&](uvc_device_t *dev) {
            if (uvc_get_device_address(dev) == deviceNumber && !devh_)
                result = uvc_open(dev, &devh_);
        });
        return result;
    }

    void close()
    {
        if (devh_)
            uvc_close(devh_);
        devh_ = nullptr;
    }

    // The camera went away while open: uvc_close (and uvc_exit, which
    // closes what is open) would abort in Debian's libusb 1.0.26, so the
    // session is left to leak.
    void abandon() { abandoned_ = true; }

    // GET_CUR of the request-error-code control: 1 and the code on success.
    int errorCode(std::uint8_t *code) const
    {
        return uvc_get_ctrl(devh_, kInterfaceEntity, kRequestErrorCodeSelector, code, 1,
                            UVC_GET_CUR);
    }

private:
    bool releasable() const { return ok_ && !abandoned_; }

    uvc_context_t *ctx_ = nullptr;
    uvc_device_handle_t *devh_ = nullptr;
    bool ok_ = false;
    bool abandoned_ = false;
};

#endif
