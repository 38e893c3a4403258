// SPDX-License-Identifier: MIT
#include "panelkeymap.h"

namespace {

PanelKeyAction move(int pan, int tilt) { return {PanelKeyCommand::Move, pan, tilt, 0, -1}; }
PanelKeyAction spring(PanelKeyCommand command, int direction) { return {command, 0, 0, direction, -1}; }
PanelKeyAction preset(PanelKeyCommand command, int n) { return {command, 0, 0, 0, n}; }
PanelKeyAction plain(PanelKeyCommand command) { return {command, 0, 0, 0, -1}; }

// The keypad's nine keys, with Num Lock on (digits) or off (the arrows and
// page keys printed under the digits), laid out as the joystick's pad.
PanelKeyAction keypadAction(int key)
{
    switch (key) {
    case Qt::Key_7: case Qt::Key_Home: return move(-1, 1);
    case Qt::Key_8: case Qt::Key_Up: return move(0, 1);
    case Qt::Key_9: case Qt::Key_PageUp: return move(1, 1);
    case Qt::Key_4: case Qt::Key_Left: return move(-1, 0);
    case Qt::Key_5: case Qt::Key_Clear: return plain(PanelKeyCommand::StopMove);
    case Qt::Key_6: case Qt::Key_Right: return move(1, 0);
    case Qt::Key_1: case Qt::Key_End: return move(-1, -1);
    case Qt::Key_2: case Qt::Key_Down: return move(0, -1);
    case Qt::Key_3: case Qt::Key_PageDown: return move(1, -1);
    default: return {};
    }
}

} // namespace

PanelKeyAction panelKeyAction(int key, Qt::KeyboardModifiers modifiers)
{
    const bool keypad = modifiers & Qt::KeypadModifier;
    const Qt::KeyboardModifiers held = modifiers & ~Qt::KeypadModifier;
    // Alt and Meta combinations belong to the desktop, but Alt with a digit.
    const bool altOrMeta = held & (Qt::AltModifier | Qt::MetaModifier);

    // Digits of the main row: the presets. Shift is left out because some
    // layouts need it to type a digit at all.
    if (!keypad && key >= Qt::Key_0 && key <= Qt::Key_8) {
        const Qt::KeyboardModifiers chord = held & ~Qt::ShiftModifier;
        const int n = key - Qt::Key_0;
        if (chord == Qt::NoModifier)
            return preset(PanelKeyCommand::Recall, n);
        if (chord == Qt::ControlModifier)
            return preset(PanelKeyCommand::Store, n);
        if (chord == Qt::AltModifier)
            return preset(PanelKeyCommand::Clear, n);
        return {};
    }
    if (altOrMeta)
        return {};
    if (keypad) {
        const PanelKeyAction action = keypadAction(key);
        if (action.command != PanelKeyCommand::None)
            return action;
    }
    // Shift changes the speed of the held keys and is needed to type some
    // of the others (+, ?, capitals); Ctrl only slows the held ones.
    const bool ctrl = held & Qt::ControlModifier;
    switch (key) {
    case Qt::Key_Left: return move(-1, 0);
    case Qt::Key_Right: return move(1, 0);
    case Qt::Key_Up: return move(0, 1);
    case Qt::Key_Down: return move(0, -1);
    // Shift with = types +, and with - types _ on most layouts.
    case Qt::Key_Plus: case Qt::Key_Equal: return spring(PanelKeyCommand::Zoom, 1);
    case Qt::Key_Minus: case Qt::Key_Underscore: return spring(PanelKeyCommand::Zoom, -1);
    case Qt::Key_BracketRight: case Qt::Key_BraceRight: return spring(PanelKeyCommand::Focus, 1);
    case Qt::Key_BracketLeft: case Qt::Key_BraceLeft: return spring(PanelKeyCommand::Focus, -1);
    default: break;
    }
    if (ctrl)
        return {};
    switch (key) {
    case Qt::Key_H: return plain(PanelKeyCommand::Home);
    case Qt::Key_F: return plain(PanelKeyCommand::Flip);
    case Qt::Key_M: return plain(PanelKeyCommand::Mirror);
    case Qt::Key_A: return plain(PanelKeyCommand::FocusMode);
    case Qt::Key_Escape: return plain(PanelKeyCommand::StopAll);
    case Qt::Key_F1: case Qt::Key_Question: return plain(PanelKeyCommand::Help);
    default: return {};
    }
}

int panTiltLevel(Qt::KeyboardModifiers modifiers)
{
    if (modifiers & Qt::ControlModifier)
        return 1;
    return modifiers & Qt::ShiftModifier ? 8 : 4;
}

int springSpeed(Qt::KeyboardModifiers modifiers)
{
    if (modifiers & Qt::ControlModifier)
        return 1;
    return modifiers & Qt::ShiftModifier ? 7 : 4;
}
