// SPDX-License-Identifier: MIT
#include "cameraselector.h"

#include "cameracontroller.h"

#include <QComboBox>
#include <QSignalBlocker>

// Mirrors the controller's camera list in the combo box, driven by four controller signals. A
// camera's list number doubles as its entry's index, so entry texts are rebuilt from the
// controller's name instead of being edited. Losing the open camera sets awaited_; the next open
// clears it and speaks only if the numbers match.
CameraSelector::CameraSelector(QComboBox &selector, CameraController &controller,
                               std::function<void(const QString &)> say, QObject *parent)
    : QObject(parent), selector_(selector), controller_(controller), say_(std::move(say))
{
    connect(&controller_, &CameraController::cameraListed, this, &CameraSelector::listed);
    connect(&controller_, &CameraController::cameraUnplugged, this, &CameraSelector::unplugged);
    connect(&controller_, &CameraController::cameraReturned, this, &CameraSelector::returned);
    connect(&controller_, &CameraController::cameraOpened, this, &CameraSelector::opened);
}

QString CameraSelector::unpluggedText(const QString &name)
{
    return name + tr(" (unplugged)");
}

QString CameraSelector::nameOf(int listedNumber) const
{
    return QString::fromStdString(controller_.listedCameras().at(static_cast<std::size_t>(listedNumber)).name);
}

void CameraSelector::listed(int, const QString &name)
{
    // Guards the one open that must not happen: the entry of the open
    // camera reported as chosen again.
    const bool openShown = controller_.isOpen() && selector_.currentIndex() == controller_.openNumber();
    // A blocker on nullptr blocks nothing. In an empty box the current index goes from -1 to 0 on
    // the append, and that signal must get out.
    const QSignalBlocker guard(openShown ? &selector_ : nullptr);
    selector_.addItem(name);
}

void CameraSelector::unplugged(int listedNumber)
{
    if (listedNumber == controller_.openNumber())
        awaited_ = listedNumber;
    selector_.setItemText(listedNumber, unpluggedText(nameOf(listedNumber)));
}

void CameraSelector::returned(int listedNumber)
{
    selector_.setItemText(listedNumber, nameOf(listedNumber));
}

void CameraSelector::opened(int listedNumber)
{
    // Compared before the reset: if camera 2 is lost and camera 0 opened, awaited_ becomes -1 and
    // a later reopening of 2 stays silent.
    const bool back = listedNumber == awaited_;
    awaited_ = -1;
    if (back)
        say_(tr("camera reconnected"));
}
