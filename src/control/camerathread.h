#ifndef PTZ_CONTROL_CAMERATHREAD_H
#define PTZ_CONTROL_CAMERATHREAD_H

#include <QObject>

#include <chrono>
#include <functional>

class USBDevice;

// Runs the camera object's requests, one job at a time and in the order
// given.
class CameraThread : public QObject
{
    Q_OBJECT

public:
    explicit CameraThread(USBDevice &device);
    ~CameraThread() override;

    // Runs job with the camera object and waits for it; false when it did
    // not end within the deadline.
    bool run(const std::function<void(USBDevice &)> &job);
    bool answering() const;

    std::chrono::milliseconds deadline() const;
    void setDeadline(std::chrono::milliseconds deadline);

signals:
    void answeringAgain();

private:
    USBDevice &device_;
    std::chrono::milliseconds deadline_;
};

#endif
