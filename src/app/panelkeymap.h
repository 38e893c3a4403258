// SPDX-License-Identifier: MIT
#ifndef PTZ_APP_PANELKEYMAP_H
#define PTZ_APP_PANELKEYMAP_H

#include <Qt>

// What one key of the panel's keyboard does, decided from the key and the
// modifiers held with it. The held commands act while the key is down; the
// others act once, when it comes up.
enum class PanelKeyCommand {
    None,
    Move,        // held: pan and tilt toward (pan, tilt)
    Zoom,        // held: direction 1 tele, -1 wide
    Focus,       // held: direction 1 farther, -1 nearer
    StopMove,
    Recall,      // preset
    Store,       // preset
    Clear,       // preset
    Home,
    Flip,
    Mirror,
    FocusMode,
    StopAll,
    Help,
};

struct PanelKeyAction {
    PanelKeyCommand command = PanelKeyCommand::None;
    int pan = 0;         // Move: -1 left, 1 right
    int tilt = 0;        // Move: 1 up, -1 down
    int direction = 0;   // Zoom, Focus
    int preset = -1;     // Recall, Store, Clear: 0..8

    bool isHeld() const
    {
        return command == PanelKeyCommand::Move || command == PanelKeyCommand::Zoom
            || command == PanelKeyCommand::Focus;
    }
    bool operator==(const PanelKeyAction &other) const
    {
        return command == other.command && pan == other.pan && tilt == other.tilt
            && direction == other.direction && preset == other.preset;
    }
};

PanelKeyAction panelKeyAction(int key, Qt::KeyboardModifiers modifiers);

// The joystick's speed level for the pan and tilt keys: 4, with Shift 8,
// with Ctrl 1 (Ctrl wins: the slower one is the safer guess).
int panTiltLevel(Qt::KeyboardModifiers modifiers);
// The zoom and focus speed for their keys: 4, with Shift 7, with Ctrl 1.
int springSpeed(Qt::KeyboardModifiers modifiers);

#endif
