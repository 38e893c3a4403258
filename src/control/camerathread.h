// SPDX-License-Identifier: MIT
#ifndef PTZ_CONTROL_CAMERATHREAD_H
#define PTZ_CONTROL_CAMERATHREAD_H

#include <QObject>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

class USBDevice;

// The camera object on a thread of its own. Each job runs there, one at a
// time and in the order given, while the caller waits for it up to a
// deadline: libuvc waits for every answer without a timeout, and a camera
// that stops answering must not hold the caller's thread with it.
//
// A job that misses the deadline goes on running; until it ends the thread
// counts as not answering, and the caller must give it no other job (the
// controller refuses commands then, so that nothing piles up behind the
// stuck request). When it ends, answeringAgain is emitted in the thread
// that owns this object.
class CameraThread : public QObject
{
    Q_OBJECT

public:
    explicit CameraThread(USBDevice &device);
    // Ends the thread, or, while a job is stuck in the camera, leaves it to
    // end on its own: the camera object and the thread's state outlive this
    // object.
    ~CameraThread() override;

    // The job's result, or nullopt when it did not end within the deadline.
    // The job runs after this call may have returned: it must own what it
    // captures (capture by value).
    template <typename Result>
    std::optional<Result> call(std::function<Result(USBDevice &)> job)
    {
        auto result = std::make_shared<std::optional<Result>>();
        if (!callInto(result, std::move(job)))
            return std::nullopt;
        return std::move(*result);
    }
    // The same, with the result left in `result` also when it comes late:
    // it is there once answeringAgain has been emitted.
    template <typename Result>
    bool callInto(std::shared_ptr<std::optional<Result>> result, std::function<Result(USBDevice &)> job)
    {
        return runJob([result, job](USBDevice &device) { *result = job(device); });
    }

    bool answering() const;

    std::chrono::milliseconds deadline() const;
    void setDeadline(std::chrono::milliseconds deadline);

signals:
    void answeringAgain();

private:
    bool runJob(std::function<void(USBDevice &)> job);
    void lateJobEnded();

    struct Shared;
    std::shared_ptr<Shared> shared_;
    std::thread thread_;
    std::chrono::milliseconds deadline_;
    bool answering_ = true;
};

#endif
