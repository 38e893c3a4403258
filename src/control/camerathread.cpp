// SPDX-License-Identifier: MIT
#include "camerathread.h"

#include <condition_variable>
#include <mutex>

#include "cameracontroller.h"

// What the camera thread and its owner share. The thread keeps its own
// reference, so a thread left behind by its owner still finds it.
struct CameraThread::Shared {
    std::mutex mutex;
    std::condition_variable wake;       // a job was given, or the thread is to end
    std::condition_variable jobEnded;
    std::function<void(USBDevice &)> job;
    bool running = false;               // a job was given and has not ended
    bool late = false;                  // the running job missed its deadline
    bool quit = false;
    CameraThread *owner = nullptr;      // told when a late job ends; null once gone
};

CameraThread::CameraThread(USBDevice &device)
    : shared_(std::make_shared<Shared>()), deadline_(CameraController::kDefaultAnswerDeadline)
{
    shared_->owner = this;
    thread_ = std::thread([shared = shared_, device = &device] {
        std::unique_lock<std::mutex> lock(shared->mutex);
        for (;;) {
            shared->wake.wait(lock, [&] { return shared->quit || shared->job; });
            if (!shared->job)
                return;
            const std::function<void(USBDevice &)> job = std::move(shared->job);
            shared->job = nullptr;
            lock.unlock();
            job(*device);
            lock.lock();
            shared->running = false;
            shared->jobEnded.notify_all();
            if (shared->late) {
                shared->late = false;
                // Posted under the lock, so that the owner cannot be
                // destroyed in between; a posted call to an object that is
                // destroyed before it is delivered is dropped.
                if (CameraThread *owner = shared->owner)
                    QMetaObject::invokeMethod(owner, [owner] { owner->lateJobEnded(); },
                                              Qt::QueuedConnection);
            }
        }
    });
}

CameraThread::~CameraThread()
{
    bool stuck = false;
    {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        shared_->owner = nullptr;
        shared_->quit = true;
        stuck = shared_->running;
        shared_->wake.notify_one();
    }
    // A thread inside a camera that does not answer cannot be joined
    // without waiting for the camera; it ends by itself once the camera
    // answers or is unplugged.
    if (stuck)
        thread_.detach();
    else
        thread_.join();
}

bool CameraThread::runJob(std::function<void(USBDevice &)> job)
{
    std::unique_lock<std::mutex> lock(shared_->mutex);
    shared_->job = std::move(job);
    shared_->running = true;
    shared_->wake.notify_one();
    if (shared_->jobEnded.wait_for(lock, deadline_, [this] { return !shared_->running; }))
        return true;
    shared_->late = true;
    answering_ = false;
    return false;
}

void CameraThread::lateJobEnded()
{
    answering_ = true;
    emit answeringAgain();
}

bool CameraThread::answering() const { return answering_; }
std::chrono::milliseconds CameraThread::deadline() const { return deadline_; }
void CameraThread::setDeadline(std::chrono::milliseconds deadline) { deadline_ = deadline; }
