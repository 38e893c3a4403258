// SPDX-License-Identifier: MIT
#ifndef PTZ_EMUCAM_CAMERAMODEL_H
#define PTZ_EMUCAM_CAMERAMODEL_H

// The behaviour of one emulated camera on endpoint 0: its descriptors, its
// control values and ranges, and the Roll command channel. Knows nothing of
// usbfs or umockdev; the bus calls it under its lock.

#include "descriptors.h"
#include "emucam.h"

#include <map>

namespace emucam {

struct Setup {
    std::uint8_t bmRequestType = 0;
    std::uint8_t bRequest = 0;
    std::uint16_t wValue = 0;
    std::uint16_t wIndex = 0;
    std::uint16_t wLength = 0;
};

struct Answer {
    Outcome outcome = Outcome::Ok;
    Bytes data;            // IN: the bytes answered
    int actualLength = 0;  // bytes transferred in the data stage
};

class CameraModel {
public:
    CameraModel(int id, const CameraConfig &config);

    const CameraConfig &config() const { return config_; }
    Bytes deviceDescriptor() const;
    Bytes configurationDescriptor() const;

    // Answers one endpoint-0 request; `out` is the data stage of an OUT
    // request. Fills `event` with the decoded request.
    Answer handle(const Setup &setup, const Bytes &out, Event &event);

    void setFault(Control control, Fault fault) { faults_[control] = fault; }
    bool setCurrent(Control control, const std::vector<std::int32_t> &cur);
    std::vector<std::int32_t> current(Control control) const;
    ErrorCode errorCode() const { return error_; }

    // Motion, presets and flags; the bus adds the usbfs-side fields.
    CameraState state() const;

    // Kernel driver on interface 0.
    bool driverAttached = false;

private:
    struct ControlValue {
        Control control;
        std::vector<Field> fields;
    };

    Answer handleStandard(const Setup &setup, Event &event) const;
    Answer handleClass(const Setup &setup, const Bytes &out, Event &event);
    ControlValue *lookUp(const Setup &setup, Event &event);
    Answer misbehave(Fault fault, const ControlValue &value, const Setup &setup, Event &event);
    Answer answer(const ControlValue &value, const Setup &setup, Event &event);
    Answer take(ControlValue &value, const Setup &setup, const Bytes &out, Event &event);
    Answer stall(ErrorCode code);
    ControlValue *find(std::uint8_t entity, std::uint8_t selector);
    const ControlValue *find(Control control) const;
    void apply(ControlValue &value, Event &event);
    std::string roll(int code);
    Position position() const;
    void moveTo(const Position &p);

    int id_;
    CameraConfig config_;
    DeviceLayout layout_;
    std::vector<ControlValue> controls_;
    std::map<Control, Fault> faults_;
    ErrorCode error_ = ErrorCode::None;
    CameraState motion_;   // motion, presets and flags only
};

} // namespace emucam

#endif
