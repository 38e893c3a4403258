// SPDX-License-Identifier: MIT
#ifndef PTZ_APP_CAMERASELECTOR_H
#define PTZ_APP_CAMERASELECTOR_H

#include <QObject>
#include <QString>

#include <functional>

class CameraController;
class QComboBox;

// Keeps the camera selector in step with the controller's list while
// cameras come and go: a camera that arrives is appended, one that leaves
// has its entry marked " (unplugged)", one that returns loses the mark.
// Entries are never removed or reordered, so an entry's position stays the
// number the controller opens for it.
//
// Its own changes to the selector never open a camera that is already
// open: the selector opens its entry whenever its current entry changes,
// and an append to an empty selector (no camera was open) is the only one
// of them that does change it, on purpose, to open the camera that came.
//
// What happened to the open camera goes to `say` (the status line): the
// window already says "camera disconnected" when it goes; this says
// "camera reconnected" once it is open again. Make it after the window's
// own handlers of the controller's signals, so that its word comes last.
class CameraSelector : public QObject
{
    Q_OBJECT

public:
    CameraSelector(QComboBox &selector, CameraController &controller,
                   std::function<void(const QString &)> say, QObject *parent = nullptr);

    // The entry of a listed camera that is not plugged in.
    static QString unpluggedText(const QString &name);

private:
    void listed(int listedNumber, const QString &name);
    void unplugged(int listedNumber);
    void returned(int listedNumber);
    void opened(int listedNumber);
    QString nameOf(int listedNumber) const;

    QComboBox &selector_;
    CameraController &controller_;
    std::function<void(const QString &)> say_;
    // The open camera that left, until it is open again (or another one is).
    int awaited_ = -1;
};

#endif
