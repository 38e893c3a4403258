#include "camerathread.h"

#include "cameracontroller.h"

CameraThread::CameraThread(USBDevice &device)
    : device_(device), deadline_(CameraController::kDefaultAnswerDeadline)
{
}

CameraThread::~CameraThread() = default;

bool CameraThread::run(const std::function<void(USBDevice &)> &job)
{
    job(device_);
    return true;
}

bool CameraThread::answering() const { return true; }
std::chrono::milliseconds CameraThread::deadline() const { return deadline_; }
void CameraThread::setDeadline(std::chrono::milliseconds deadline) { deadline_ = deadline; }
