// SPDX-License-Identifier: MIT
#include "navigationkeys.h"

#include <Qt>

// Sorts key codes with one switch: the eight listed give true and any other value, zero included,
// false.
bool isNavigationKey(int key)
{
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        return true;
    default:
        return false;
    }
}
