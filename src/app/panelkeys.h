// SPDX-License-Identifier: MIT
#ifndef PTZ_APP_PANELKEYS_H
#define PTZ_APP_PANELKEYS_H

#include <QObject>
#include <QPointer>
#include <QtGlobal>

#include <optional>
#include <vector>

#include "cameracontroller.h"
#include "panelkeymap.h"

class QAbstractButton;
class QKeyEvent;
class QWidget;

// The panel's keyboard: while the window is active its keys work the camera
// wherever the focus is, as a client of the controller beside the window
// (panelKeyAction says which key does what). A held key sends what the
// joystick or a spring slider would send and stops as their release does;
// the other keys act once, when they come up. A focused image slider, value
// field or selector keeps the keys it moves with.
//
// It watches the whole application's events (an application event filter),
// since a key goes to whichever widget has the focus.
class PanelKeys : public QObject
{
    Q_OBJECT

public:
    // window: the main window, with its panels "Win_Left" and "Win_Right"
    // and the focus-mode button "BT_AF" somewhere inside. Lives as long as
    // the window.
    PanelKeys(QWidget *window, CameraController *controller);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct HeldKey {
        quint64 id;
        PanelKeyAction action;
    };
    struct SpringMove {
        int direction;
        int speed;
        bool operator==(const SpringMove &o) const { return direction == o.direction && speed == o.speed; }
        bool operator!=(const SpringMove &o) const { return !(*this == o); }
    };

    bool keyPressed(const QWidget &receiver, const QKeyEvent &event);
    bool keyReleased(const QKeyEvent &event);
    bool keepsNavigationKeys(const QWidget *widget) const;
    std::vector<HeldKey>::iterator held(quint64 id);
    void sendHeld();
    std::optional<SpringMove> spring(PanelKeyCommand command) const;
    void run(const PanelKeyAction &action);
    void stopMoving();
    void letGoOfEverything();
    void showHelp();

    QWidget *window_;
    CameraController *controller_;
    QWidget *image_panel_;
    QWidget *ptz_panel_;
    QAbstractButton *focus_mode_button_;
    // Keys that went down in the window and have not come up, in the order
    // they went down.
    std::vector<HeldKey> held_;
    Qt::KeyboardModifiers modifiers_;
    // What the held keys have last sent.
    std::optional<PanTiltMove> move_;
    std::optional<SpringMove> zoom_;
    std::optional<SpringMove> focus_;
    QPointer<QWidget> help_;
};

#endif
