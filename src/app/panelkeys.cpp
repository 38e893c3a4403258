// SPDX-License-Identifier: MIT
#include "panelkeys.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFont>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QVBoxLayout>

#include "joystickmath.h"
#include "navigationkeys.h"

#include <algorithm>

namespace {

// What the small window of F1 lists, one row per key.
const char *const kHelpRows[][3] = {
    {QT_TRANSLATE_NOOP("PanelKeys", "Arrows, keypad 4 6 8 2"),
     QT_TRANSLATE_NOOP("PanelKeys", "pan or tilt at speed 4; Shift 8, Ctrl 1"),
     QT_TRANSLATE_NOOP("PanelKeys", "stop")},
    {QT_TRANSLATE_NOOP("PanelKeys", "Two arrows, keypad 7 9 1 3"),
     QT_TRANSLATE_NOOP("PanelKeys", "the diagonal"),
     QT_TRANSLATE_NOOP("PanelKeys", "stop")},
    {QT_TRANSLATE_NOOP("PanelKeys", "Keypad 5"),
     "",
     QT_TRANSLATE_NOOP("PanelKeys", "stop pan and tilt")},
    {QT_TRANSLATE_NOOP("PanelKeys", "+ or =, -"),
     QT_TRANSLATE_NOOP("PanelKeys", "zoom in, out at speed 4; Shift 7, Ctrl 1"),
     QT_TRANSLATE_NOOP("PanelKeys", "zoom stop")},
    {QT_TRANSLATE_NOOP("PanelKeys", "], ["),
     QT_TRANSLATE_NOOP("PanelKeys", "focus farther, nearer at speed 4; Shift 7, Ctrl 1"),
     QT_TRANSLATE_NOOP("PanelKeys", "focus stop")},
    {QT_TRANSLATE_NOOP("PanelKeys", "0 to 8"),
     "",
     QT_TRANSLATE_NOOP("PanelKeys", "recall that preset")},
    {QT_TRANSLATE_NOOP("PanelKeys", "Ctrl + 0 to 8"),
     "",
     QT_TRANSLATE_NOOP("PanelKeys", "store that preset")},
    {QT_TRANSLATE_NOOP("PanelKeys", "Alt + 0 to 8"),
     "",
     QT_TRANSLATE_NOOP("PanelKeys", "clear that preset")},
    {QT_TRANSLATE_NOOP("PanelKeys", "H"),
     "",
     QT_TRANSLATE_NOOP("PanelKeys", "home position")},
    {QT_TRANSLATE_NOOP("PanelKeys", "F, M"),
     "",
     QT_TRANSLATE_NOOP("PanelKeys", "flip, mirror on or off")},
    {QT_TRANSLATE_NOOP("PanelKeys", "A"),
     "",
     QT_TRANSLATE_NOOP("PanelKeys", "focus mode AF / MF")},
    {QT_TRANSLATE_NOOP("PanelKeys", "Esc"),
     "",
     QT_TRANSLATE_NOOP("PanelKeys", "stop pan, tilt, zoom and focus; focus back to the panel")},
    {QT_TRANSLATE_NOOP("PanelKeys", "Ctrl+Shift+V"),
     "",
     QT_TRANSLATE_NOOP("PanelKeys", "show or hide the camera preview")},
    {QT_TRANSLATE_NOOP("PanelKeys", "F1 or ?"),
     "",
     QT_TRANSLATE_NOOP("PanelKeys", "this list")},
};

int sign(int value) { return (value > 0) - (value < 0); }

// The same physical key when it comes up, whatever the modifiers or Num
// Lock did to its key code meanwhile; events made up by software carry no
// scan code and are told apart by key code.
quint64 keyId(const QKeyEvent &event)
{
    if (event.nativeScanCode() != 0)
        return (quint64(1) << 32) | event.nativeScanCode();
    return quint64(unsigned(event.key()));
}

Qt::KeyboardModifier modifierOf(int key)
{
    switch (key) {
    case Qt::Key_Shift: return Qt::ShiftModifier;
    case Qt::Key_Control: return Qt::ControlModifier;
    case Qt::Key_Alt: return Qt::AltModifier;
    case Qt::Key_Meta: return Qt::MetaModifier;
    default: return Qt::NoModifier;
    }
}

} // namespace

PanelKeys::PanelKeys(QWidget *window, CameraController *controller)
    : QObject(window),
      window_(window),
      controller_(controller),
      image_panel_(window->findChild<QWidget *>(QStringLiteral("Win_Left"))),
      ptz_panel_(window->findChild<QWidget *>(QStringLiteral("Win_Right"))),
      focus_mode_button_(window->findChild<QAbstractButton *>(QStringLiteral("BT_AF")))
{
    qApp->installEventFilter(this);
    // The panel has the focus at start, not the first control of the image
    // panel (which is shut then): the arrows pan from the first press.
    if (ptz_panel_)
        ptz_panel_->setFocus(Qt::OtherFocusReason);
}

bool PanelKeys::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        // A key goes to the focus widget, or to the window when none has
        // the focus; other windows (a modal box, a selector's list) keep
        // their keys.
        auto *widget = qobject_cast<QWidget *>(watched);
        if (widget && widget->window() == window_)
            return keyPressed(*widget, *static_cast<QKeyEvent *>(event));
        break;
    }
    case QEvent::KeyRelease:
        // Wherever a held key comes up: a selector's list that opened
        // meanwhile takes the keys without taking the activation.
        if (watched->isWidgetType())
            return keyReleased(*static_cast<QKeyEvent *>(event));
        break;
    case QEvent::WindowDeactivate:
        // The key releases go elsewhere from now on.
        if (watched == window_)
            letGoOfEverything();
        break;
    default:
        break;
    }
    return false;
}

bool PanelKeys::keyPressed(const QWidget &receiver, const QKeyEvent &event)
{
    if (const Qt::KeyboardModifier modifier = modifierOf(event.key())) {
        modifiers_ = event.modifiers() | modifier;
        sendHeld();
        return false;
    }
    modifiers_ = event.modifiers();
    if (event.isAutoRepeat())
        return held(keyId(event)) != held_.end();
    if (!window_->isActiveWindow())
        return false;
    // The receiver is the focus widget, or one of its parents when the
    // focus widget has let the key through.
    if (isNavigationKey(event.key())
        && (keepsNavigationKeys(&receiver) || keepsNavigationKeys(QApplication::focusWidget())))
        return false;
    const PanelKeyAction action = panelKeyAction(event.key(), event.modifiers());
    if (action.command == PanelKeyCommand::None)
        return false;
    if (held(keyId(event)) == held_.end())
        held_.push_back({keyId(event), action});
    if (action.isHeld())
        sendHeld();
    return true;
}

bool PanelKeys::keyReleased(const QKeyEvent &event)
{
    if (const Qt::KeyboardModifier modifier = modifierOf(event.key())) {
        modifiers_ = event.modifiers() & ~modifier;
        sendHeld();
        return false;
    }
    const auto key = held(keyId(event));
    if (key == held_.end())
        return false;
    // Auto-repeat comes as a release and a press while the key stays down.
    if (event.isAutoRepeat())
        return true;
    const PanelKeyAction action = key->action;
    held_.erase(key);
    if (action.isHeld())
        sendHeld();
    else
        run(action);
    return true;
}

// The image sliders, the value fields and the selectors move with the
// navigation keys; the zoom and focus sliders do not keep them, the arrows
// pan and tilt there.
bool PanelKeys::keepsNavigationKeys(const QWidget *widget) const
{
    // The focus may sit in the image panel while it is shut.
    if (!widget || widget->visibleRegion().isEmpty())
        return false;
    if (qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QComboBox *>(widget))
        return true;
    return qobject_cast<const QSlider *>(widget) && image_panel_ && image_panel_->isAncestorOf(widget);
}

std::vector<PanelKeys::HeldKey>::iterator PanelKeys::held(quint64 id)
{
    return std::find_if(held_.begin(), held_.end(), [id](const HeldKey &k) { return k.id == id; });
}

// Sends what the held keys now stand for, where it differs from what they
// sent last. The arrows add up, so two of them are one diagonal move; the
// speed follows the modifiers held now.
void PanelKeys::sendHeld()
{
    int pan = 0;
    int tilt = 0;
    bool moving = false;
    for (const HeldKey &key : held_) {
        if (key.action.command != PanelKeyCommand::Move)
            continue;
        pan += key.action.pan;
        tilt += key.action.tilt;
        moving = true;
    }
    std::optional<PanTiltMove> move;
    if (moving) {
        const int level = panTiltLevel(modifiers_);
        move = PanTiltMove{sign(pan), pan ? level * Joystick::kPanSpeedPerLevel : 0,
                           sign(tilt), tilt ? level * Joystick::kTiltSpeedPerLevel : 0};
    }
    if (move != move_) {
        move_ = move;
        // Through the joystick's way, so that the wire cannot tell them
        // apart: a centred report is the joystick's release, the stops.
        controller_->steer(move.value_or(PanTiltMove{}));
    }

    const std::optional<SpringMove> zoom = spring(PanelKeyCommand::Zoom);
    if (zoom != zoom_) {
        zoom_ = zoom;
        if (zoom)
            controller_->zoom(zoom->direction, zoom->speed);
        else
            controller_->stopZoom();
    }
    const std::optional<SpringMove> focus = spring(PanelKeyCommand::Focus);
    if (focus != focus_) {
        focus_ = focus;
        if (focus)
            controller_->focus(focus->direction, focus->speed);
        else
            controller_->stopFocus();
    }
}

// The zoom or focus the held keys ask for: the last of them pressed wins.
std::optional<PanelKeys::SpringMove> PanelKeys::spring(PanelKeyCommand command) const
{
    for (auto key = held_.rbegin(); key != held_.rend(); ++key) {
        if (key->action.command == command)
            return SpringMove{key->action.direction, springSpeed(modifiers_)};
    }
    return std::nullopt;
}

void PanelKeys::run(const PanelKeyAction &action)
{
    switch (action.command) {
    case PanelKeyCommand::StopMove:
        stopMoving();
        break;
    case PanelKeyCommand::Recall:
        controller_->recallPreset(action.preset);
        break;
    case PanelKeyCommand::Store:
        controller_->storePreset(action.preset);
        break;
    case PanelKeyCommand::Clear:
        controller_->clearPreset(action.preset);
        break;
    case PanelKeyCommand::Home:
        controller_->home();
        break;
    case PanelKeyCommand::Flip:
        controller_->toggleFlip();
        break;
    case PanelKeyCommand::Mirror:
        controller_->toggleMirror();
        break;
    case PanelKeyCommand::FocusMode:
        // The button keeps the mode and warns without a camera.
        if (focus_mode_button_)
            focus_mode_button_->click();
        break;
    case PanelKeyCommand::StopAll:
        held_.clear();
        zoom_.reset();
        focus_.reset();
        stopMoving();
        controller_->stopZoom();
        controller_->stopFocus();
        if (ptz_panel_)
            ptz_panel_->setFocus(Qt::ShortcutFocusReason);
        break;
    case PanelKeyCommand::Help:
        showHelp();
        break;
    case PanelKeyCommand::None:
    case PanelKeyCommand::Move:
    case PanelKeyCommand::Zoom:
    case PanelKeyCommand::Focus:
        break;
    }
}

// A stop whatever moves, the joystick's included. The arrows still down
// are let go of, and the controller forgets the last joystick report, so
// that the next key or knob report moves again even if it is the same one.
void PanelKeys::stopMoving()
{
    held_.erase(std::remove_if(held_.begin(), held_.end(),
                                [](const HeldKey &k) { return k.action.command == PanelKeyCommand::Move; }),
                 held_.end());
    move_.reset();
    controller_->steer(std::nullopt);
    controller_->stopMove();
}

void PanelKeys::letGoOfEverything()
{
    held_.clear();
    modifiers_ = Qt::NoModifier;
    sendHeld();
}

void PanelKeys::showHelp()
{
    if (!help_) {
        auto *help = new QDialog(window_);
        help->setObjectName(QStringLiteral("KeyHelp"));
        help->setWindowTitle(tr("PTZ Panel keys"));
        QString table = QStringLiteral("<table cellspacing='0' cellpadding='3'>"
                                       "<tr><th align='left' style='padding-right:16px'>%1</th>"
                                       "<th align='left' style='padding-right:16px'>%2</th>"
                                       "<th align='left'>%3</th></tr>")
                            .arg(tr("Keys"), tr("While held"), tr("On release"));
        const auto cell = [](const char *text) {
            return QCoreApplication::translate("PanelKeys", text).toHtmlEscaped();
        };
        for (const auto &row : kHelpRows) {
            table += QStringLiteral("<tr><td style='padding-right:16px'>%1</td>"
                                    "<td style='padding-right:16px'>%2</td><td>%3</td></tr>")
                         .arg(cell(row[0]), cell(row[1]), cell(row[2]));
        }
        table += QStringLiteral("</table>");
        auto *text = new QLabel(table, help);
        text->setObjectName(QStringLiteral("KeyHelpTable"));
        text->setTextFormat(Qt::RichText);
        // The panel's own size of text, rather than the desktop's smaller
        // default.
        QFont font = text->font();
        font.setPointSize(11);
        text->setFont(font);
        auto *layout = new QVBoxLayout(help);
        layout->addWidget(text);
        help_ = help;
    }
    help_->show();
    help_->raise();
    help_->activateWindow();
}
