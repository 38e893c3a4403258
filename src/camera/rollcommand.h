// SPDX-License-Identifier: MIT
#ifndef PTZ_CAMERA_ROLLCOMMAND_H
#define PTZ_CAMERA_ROLLCOMMAND_H

// The camera takes values written to its UVC Roll (Absolute) control as
// commands for the functions that UVC has no control of its own for. The
// preset commands add the preset number to their base.
namespace RollCommand {
enum Code : int {
    MirrorOn = 1,
    MirrorOff = 2,
    FlipOn = 3,
    FlipOff = 4,
    MuteOff = 5,    // mute is the one pair whose "on" code is the higher one
    MuteOn = 6,
    FocusAuto = 7,
    FocusManual = 8,
    Home = 9,
    MenuOpen = 10,
    MenuClose = 11,
    AiOn = 16,
    AiOff = 17,
    FreezeOn = 18,
    FreezeOff = 19,
    SetPresetBase = 20,
    ClearPresetBase = 60,
    CallPresetBase = 100,
};
}

#endif
