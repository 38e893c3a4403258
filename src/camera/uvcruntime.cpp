// SPDX-License-Identifier: MIT
#include "uvcruntime.h"

#include <cstddef>
#include <cstdio>
#include <mutex>
#include <string>
#include <tuple>

#include <dlfcn.h>
#include <libusb.h>
#include <libuvc/libuvc.h>

namespace {

// Defines the libuvc and libusb functions that the program calls, as thin forwarders that load the
// real library with dlopen on first use, so the program can start on a system that lacks them. A
// forwarder asks resolve for the real address once, resolve gets the handle from library, and
// library opens each shared object at most once. When a library or symbol is absent, the forwarder
// returns the fixed result from its table row instead, and noteFailure prints the reason and keeps
// the first one for uvc_strerror. Replacement library names have to be set before the first
// forwarded call.
enum class Library { Uvc, Usb };

// One shared object and its load state. The handle is written only inside the call_once on loaded
// and is not closed here, so function pointers taken from it stay usable.
struct LazyLibrary {
    const char *name;
    const char *label;       // as the failure text names it
    std::once_flag loaded;
    void *handle = nullptr;
};

// Indexed by the numeric value of Library, so the entries must keep the order of that enum. The
// flag is initialised in place with {} because a once_flag can be neither copied nor moved.
LazyLibrary libraries[] = {{"libuvc.so.0", "libuvc", {}, nullptr}, {"libusb-1.0.so.0", "libusb", {}, nullptr}};

// Guards first_failure, since forwarders may fail on several threads at once.
std::mutex failure_mutex;
std::string first_failure;   // what uvc_strerror answers once anything failed

// Prints each failure but stores only the first: if libuvc and then libusb fail to load, stderr
// gets two lines and first_failure keeps the libuvc one.
void noteFailure(const std::string &text)
{
    std::fprintf(stderr, "%s\n", text.c_str());
    const std::lock_guard<std::mutex> lock(failure_mutex);
    // Writing only while the string is empty also means it never changes once set, which
    // failureText depends on.
    if (first_failure.empty())
        first_failure = text;
}

// The returned pointer outlives the lock. That holds because this runs only as the fallback of
// uvc_strerror, after the failed resolve has stored a text, and a stored text is not modified
// again.
const char *failureText()
{
    const std::lock_guard<std::mutex> lock(failure_mutex);
    return first_failure.c_str();
}

// Returns the handle of the library, loading it on the first request, or null when the load
// failed.
void *library(Library which)
{
    LazyLibrary &lib = libraries[static_cast<int>(which)];
    // Threads arriving during the load wait for it to end, so the handle is settled when it is
    // read below. A failed load also counts as done: it is not retried, and its message appears
    // once.
    std::call_once(lib.loaded, [&lib] {
        // RTLD_LOCAL: the program's own definitions stay the only ones its
        // calls reach; the video module, which needs libuvc itself, gets
        // this same instance through the soname.
        lib.handle = dlopen(lib.name, RTLD_NOW | RTLD_LOCAL);
        if (!lib.handle)
            noteFailure(std::string(lib.label) + " could not be loaded: " + dlerror());
    });
    return lib.handle;
}

// Called once per function, from the initialisation of its static pointer
// (which C++ makes thread-safe).
void *resolve(Library which, const char *name)
{
    void *handle = library(which);
    // No message here, because library has already noted why the load failed.
    if (!handle)
        return nullptr;
    // Clears any older error, so that the text read after a failed dlsym belongs to this lookup.
    dlerror();
    void *symbol = dlsym(handle, name);
    if (!symbol)
        noteFailure(std::string(libraries[static_cast<int>(which)].label) + " has no " + name + ": "
                    + dlerror());
    return symbol;
}

// The parameter and result types of a function, read from its declaration
// in the library's header, so that the table below needs only its arity.
template <typename F> struct Signature;
// Matches a plain function type and splits it up: for uvc_open, Result is uvc_error_t, Arg<0> the
// device pointer and Arg<1> the pointer to the handle pointer.
template <typename R, typename... A> struct Signature<R(A...)> {
    using Result = R;
    // An index beyond the last parameter does not compile, so an arity that is too large in the
    // table is caught here.
    template <std::size_t I> using Arg = std::tuple_element_t<I, std::tuple<A...>>;
};

// What a call answers without its library.
constexpr uvc_error_t kUvcFailed = UVC_ERROR_OTHER;
// An int, unlike the enum constant above, because it must convert to the different integer results
// of the libusb functions. It is negative, which libusb callers read as an error, also where a
// success would be a count, as in libusb_get_device_list.
constexpr int kUsbFailed = LIBUSB_ERROR_NOT_SUPPORTED;

}

// Takes effect only for a library not yet loaded, since the name is read once, inside the
// call_once. The pointers are stored without a copy and without a lock, so the strings must live
// until the load, and no other thread may be making a first call meanwhile. The labels in failure
// texts stay the same.
void uvcruntime::setLibraryNames(const char *uvc, const char *usb)
{
    libraries[static_cast<int>(Library::Uvc)].name = uvc;
    libraries[static_cast<int>(Library::Usb)].name = usb;
}

// Every libuvc and libusb function the program and its video module call:
// library, name, number of parameters, result without the library.
#define PTZ_UVC_RUNTIME_FUNCTIONS(X)                                     \
    X(Uvc, uvc_init, 2, kUvcFailed)                                      \
    X(Uvc, uvc_exit, 1, void())                                          \
    X(Uvc, uvc_strerror, 1, failureText())                               \
    X(Uvc, uvc_get_device_list, 2, kUvcFailed)                           \
    X(Uvc, uvc_free_device_list, 2, void())                              \
    X(Uvc, uvc_get_device_descriptor, 2, kUvcFailed)                     \
    X(Uvc, uvc_free_device_descriptor, 1, void())                        \
    X(Uvc, uvc_get_bus_number, 1, 0)                                     \
    X(Uvc, uvc_get_device_address, 1, 0)                                 \
    X(Uvc, uvc_unref_device, 1, void())                                  \
    X(Uvc, uvc_open, 2, kUvcFailed)                                      \
    X(Uvc, uvc_close, 1, void())                                         \
    X(Uvc, uvc_get_device, 1, nullptr)                                   \
    X(Uvc, uvc_get_camera_terminal, 1, nullptr)                          \
    X(Uvc, uvc_get_processing_units, 1, nullptr)                         \
    X(Uvc, uvc_get_ctrl, 6, kUvcFailed)                                  \
    X(Uvc, uvc_get_backlight_compensation, 3, kUvcFailed)                \
    X(Uvc, uvc_set_backlight_compensation, 2, kUvcFailed)                \
    X(Uvc, uvc_get_brightness, 3, kUvcFailed)                            \
    X(Uvc, uvc_set_brightness, 2, kUvcFailed)                            \
    X(Uvc, uvc_get_contrast, 3, kUvcFailed)                              \
    X(Uvc, uvc_set_contrast, 2, kUvcFailed)                              \
    X(Uvc, uvc_get_gain, 3, kUvcFailed)                                  \
    X(Uvc, uvc_set_gain, 2, kUvcFailed)                                  \
    X(Uvc, uvc_get_gamma, 3, kUvcFailed)                                 \
    X(Uvc, uvc_set_gamma, 2, kUvcFailed)                                 \
    X(Uvc, uvc_get_hue, 3, kUvcFailed)                                   \
    X(Uvc, uvc_set_hue, 2, kUvcFailed)                                   \
    X(Uvc, uvc_get_power_line_frequency, 3, kUvcFailed)                  \
    X(Uvc, uvc_set_power_line_frequency, 2, kUvcFailed)                  \
    X(Uvc, uvc_get_saturation, 3, kUvcFailed)                            \
    X(Uvc, uvc_set_saturation, 2, kUvcFailed)                            \
    X(Uvc, uvc_get_sharpness, 3, kUvcFailed)                             \
    X(Uvc, uvc_set_sharpness, 2, kUvcFailed)                             \
    X(Uvc, uvc_get_white_balance_temperature, 3, kUvcFailed)             \
    X(Uvc, uvc_set_white_balance_temperature, 2, kUvcFailed)             \
    X(Uvc, uvc_get_white_balance_temperature_auto, 3, kUvcFailed)        \
    X(Uvc, uvc_set_white_balance_temperature_auto, 2, kUvcFailed)        \
    X(Uvc, uvc_get_focus_abs, 3, kUvcFailed)                             \
    X(Uvc, uvc_set_focus_rel, 3, kUvcFailed)                             \
    X(Uvc, uvc_get_zoom_abs, 3, kUvcFailed)                              \
    X(Uvc, uvc_set_zoom_abs, 2, kUvcFailed)                              \
    X(Uvc, uvc_set_zoom_rel, 4, kUvcFailed)                              \
    X(Uvc, uvc_set_pantilt_abs, 3, kUvcFailed)                           \
    X(Uvc, uvc_set_pantilt_rel, 5, kUvcFailed)                           \
    X(Uvc, uvc_set_roll_abs, 2, kUvcFailed)                              \
    X(Uvc, uvc_get_format_descs, 1, nullptr)                             \
    X(Uvc, uvc_get_stream_ctrl_format_size, 6, kUvcFailed)               \
    X(Uvc, uvc_start_streaming, 5, kUvcFailed)                           \
    X(Uvc, uvc_stop_streaming, 1, void())                                \
    X(Usb, libusb_init, 1, kUsbFailed)                                   \
    X(Usb, libusb_exit, 1, void())                                       \
    X(Usb, libusb_has_capability, 1, 0)                                  \
    X(Usb, libusb_get_device_list, 2, kUsbFailed)                        \
    X(Usb, libusb_free_device_list, 2, void())                           \
    X(Usb, libusb_get_bus_number, 1, 0)                                  \
    X(Usb, libusb_get_device_address, 1, 0)                              \
    X(Usb, libusb_get_device_descriptor, 2, kUsbFailed)                  \
    X(Usb, libusb_get_config_descriptor, 3, kUsbFailed)                  \
    X(Usb, libusb_free_config_descriptor, 1, void())                     \
    X(Usb, libusb_open, 2, kUsbFailed)                                   \
    X(Usb, libusb_close, 1, void())                                      \
    X(Usb, libusb_get_string_descriptor_ascii, 4, kUsbFailed)            \
    X(Usb, libusb_handle_events_timeout_completed, 3, kUsbFailed)        \
    X(Usb, libusb_interrupt_event_handler, 1, void())                    \
    X(Usb, libusb_hotplug_register_callback, 9, kUsbFailed)              \
    X(Usb, libusb_hotplug_deregister_callback, 2, void())

// A parameter list of n parameters typed as the header declares them
// (a0 ... a(n-1)), and the matching argument list.
#define PTZ_ARG(name, i) Signature<decltype(::name)>::Arg<i> a##i
// Each list extends the one before it, so PTZ_PARAMS_2(uvc_open) yields Arg<0> a0, Arg<1> a1 with
// the types of uvc_open.
#define PTZ_PARAMS_1(f) PTZ_ARG(f, 0)
#define PTZ_PARAMS_2(f) PTZ_PARAMS_1(f), PTZ_ARG(f, 1)
#define PTZ_PARAMS_3(f) PTZ_PARAMS_2(f), PTZ_ARG(f, 2)
#define PTZ_PARAMS_4(f) PTZ_PARAMS_3(f), PTZ_ARG(f, 3)
#define PTZ_PARAMS_5(f) PTZ_PARAMS_4(f), PTZ_ARG(f, 4)
#define PTZ_PARAMS_6(f) PTZ_PARAMS_5(f), PTZ_ARG(f, 5)
#define PTZ_PARAMS_7(f) PTZ_PARAMS_6(f), PTZ_ARG(f, 6)
#define PTZ_PARAMS_8(f) PTZ_PARAMS_7(f), PTZ_ARG(f, 7)
// Nine is the largest arity in the table, needed by libusb_hotplug_register_callback; a longer
// function needs a further step both here and in the argument lists.
#define PTZ_PARAMS_9(f) PTZ_PARAMS_8(f), PTZ_ARG(f, 8)
// These names must match the a##i that PTZ_ARG produces.
#define PTZ_ARGS_1 a0
#define PTZ_ARGS_2 PTZ_ARGS_1, a1
#define PTZ_ARGS_3 PTZ_ARGS_2, a2
#define PTZ_ARGS_4 PTZ_ARGS_3, a3
#define PTZ_ARGS_5 PTZ_ARGS_4, a4
#define PTZ_ARGS_6 PTZ_ARGS_5, a5
#define PTZ_ARGS_7 PTZ_ARGS_6, a6
#define PTZ_ARGS_8 PTZ_ARGS_7, a7
#define PTZ_ARGS_9 PTZ_ARGS_8, a8

// A wrong arity declares a second C function of the same name, which the
// compiler refuses: the table cannot drift from the headers.
#define PTZ_FORWARD(lib, name, arity, failed)                                                   \
    extern "C" Signature<decltype(::name)>::Result name(PTZ_PARAMS_##arity(name))               \
    {                                                                                           \
        using Function = decltype(&::name);                                                     \
        static const Function real = reinterpret_cast<Function>(resolve(Library::lib, #name)); \
        if (!real)                                                                              \
            return failed;                                                                      \
        return real(PTZ_ARGS_##arity);                                                          \
    }

// Emits one global C function per table row, and calls in the program bind to these. The static
// pointer keeps a null result too, so a function that could not be resolved gives its fallback for
// the rest of the process. The fallback expression is evaluated on each such call, which lets
// failureText() fetch the stored text at that moment, and void() serves as the return value of
// functions without a result.
PTZ_UVC_RUNTIME_FUNCTIONS(PTZ_FORWARD)
