// SPDX-License-Identifier: MIT
#ifndef PTZ_TESTS_REMOTE_RECORDINGTARGET_H
#define PTZ_TESTS_REMOTE_RECORDINGTARGET_H

// A camera side that writes down every call it gets, as text, and answers
// every command with one chosen result.

#include "viscatarget.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// fromHex skips characters that are not hex digits, so messages can be written with spaces between
// the bytes, as in "90 50 FF".
inline QByteArray hx(const char *text) { return QByteArray::fromHex(text); }

inline const char *functionName(visca::Function f)
{
    // There is no default, so a compiler that checks switches can report an enumerator without a
    // name; a value outside the list ends at "?".
    switch (f) {
    case visca::Function::Flip: return "Flip";
    case visca::Function::Mirror: return "Mirror";
    case visca::Function::Menu: return "Menu";
    case visca::Function::Power: return "Power";
    case visca::Function::Mute: return "Mute";
    case visca::Function::Freeze: return "Freeze";
    case visca::Function::Backlight: return "Backlight";
    }
    return "?";
}

// Commands all pass through note(), which logs them and returns result whatever the arguments are.
// The two position reads are logged too, but answer from open and the position fields, not from
// result. isOpen() and focusAuto() leave no entry in calls.
class RecordingTarget : public ViscaTarget
{
public:
    Result move(int pd, int ps, int td, int ts) override
    {
        return note(QString::asprintf("move(%d,%d,%d,%d)", pd, ps, td, ts));
    }
    Result stopMove() override { return note("stopMove()"); }
    Result home() override { return note("home()"); }
    Result zoom(int d, int s) override { return note(QString::asprintf("zoom(%d,%d)", d, s)); }
    Result focus(int d, int s) override { return note(QString::asprintf("focus(%d,%d)", d, s)); }
    // The bool prints as 1 or 0. Only the call is logged; autoFocus keeps its value.
    Result setFocusAuto(bool on) override { return note(QString::asprintf("setFocusAuto(%d)", on)); }
    Result toggleFocusMode() override { return note("toggleFocusMode()"); }
    Result focusOnePush() override { return note("focusOnePush()"); }
    Result recallPreset(int n) override { return note(QString::asprintf("recallPreset(%d)", n)); }
    Result storePreset(int n) override { return note(QString::asprintf("storePreset(%d)", n)); }
    Result clearPreset(int n) override { return note(QString::asprintf("clearPreset(%d)", n)); }
    Result setFunction(visca::Function f, bool on) override
    {
        return note(QString::asprintf("setFunction(%s,%d)", functionName(f), on));
    }
    Result toggleFunction(visca::Function f) override
    {
        return note(QString::asprintf("toggleFunction(%s)", functionName(f)));
    }
    Result whiteBalanceAuto() override { return note("whiteBalanceAuto()"); }
    Result whiteBalanceOnePush() override { return note("whiteBalanceOnePush()"); }

    bool isOpen() const override { return open; }
    bool focusAuto() const override { return autoFocus; }
    // With open false the read is still logged, but it returns false and leaves value as it was.
    bool readZoom(long &value) override
    {
        calls << "readZoom()";
        if (!open)
            return false;
        value = zoomPosition;
        return true;
    }
    bool readFocus(long &value) override
    {
        calls << "readFocus()";
        if (!open)
            return false;
        value = focusPosition;
        return true;
    }

    QStringList calls;
    // Set this to Failed or Unsupported before the calls to see how the caller reports it.
    Result result = Result::Done;
    bool open = true;
    bool autoFocus = true;
    // Four different nibbles, so a swapped or lost one shows: 0x1234 is 4660 in decimal.
    long zoomPosition = 0x1234;
    long focusPosition = 0x0ABC;

private:
    Result note(const QString &call)
    {
        calls << call;
        return result;
    }
};

#endif
