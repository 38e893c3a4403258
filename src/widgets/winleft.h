// SPDX-License-Identifier: MIT
#ifndef PTZ_WIDGETS_WINLEFT_H
#define PTZ_WIDGETS_WINLEFT_H

#include <QWidget>

class QAbstractButton;

namespace Ui { class WinLeft; }
// The generated record keeps the class name WinLeft, so that uic's
// translation context stays "WinLeft".
using WinLeftForm = Ui::WinLeft;

// Codes of WinLeft::BT_Pressed.
namespace WinLeftCode {
enum Code : int {
    WbAutoOn = 1,
    WbAutoOff = 2,
    ToggleFlip = 3,
    ToggleMirror = 4,
    ToggleMenu = 5,
    Home = 6,
    AiOn = 7,
    AiPush = 8,
    ResetImage = 9,
    AiOff = 10,
};
}

// State of the AI button: 1 means the next click switches AI tracking on.
extern int ai_flag;

// The image settings panel: sliders and value fields (driven by the main
// window directly), the flicker selector and the camera function buttons,
// whose clicks leave the panel as BT_Pressed codes.
//
// The panel starts without its form: building and styling some fifty
// widgets is a good part of a start-up whose panel is shut, so the form is
// made by ensureBuilt, when the panel first opens (or when a test reaches
// into it). Until then the panel is an empty widget with its name.
//
// Flip, Mirror, Menu and the AI button are checkable and show whether the
// function is on. That state is the window's to report, since only it knows
// what reached the camera: a click only asks (it sends its code and leaves
// the button as it was), and the setters below show the answer.
class WinLeft : public QWidget
{
    Q_OBJECT

public:
    explicit WinLeft(QWidget *parent = nullptr);
    ~WinLeft() override;

    // Makes the form, once; later calls do nothing. A panel that was given
    // a size (by its window) keeps it; one that was not takes the form's.
    // Emits formBuilt, after which the form's widgets are found by their
    // object names. The one way to a panel with its widgets, for the
    // window and for tests alike.
    void ensureBuilt();
    bool isBuilt() const { return ui != nullptr; }

    // The setters work with the form built or not: what they were told
    // last shows on the buttons when the form is made.
    void setFlipOn(bool on);
    void setMirrorOn(bool on);
    void setMenuOn(bool on);
    // Also makes the AI button's next click ask for the other state, and
    // names the state on the button as a click does.
    void setAiOn(bool on);

signals:
    void BT_Pressed(int flag);
    // The form has just been made (see ensureBuilt).
    void formBuilt();

private slots:
    void on_BT_Flip_clicked();
    void on_BT_Mirror_clicked();
    void on_BT_Menu_clicked();
    void on_BT_HOME_clicked();
    void on_BT_AI_clicked();
    void on_BT_PUSH_clicked();
    void on_BT_Reset_clicked();
    void on_Cb_WB_clicked(bool checked);

private:
    void askToggle(QAbstractButton *button, WinLeftCode::Code code);
    void showAiState();

    WinLeftForm *ui = nullptr;
    // The toggles' states as last reported, for the form made later. The
    // buttons themselves change only through the setters (a click is
    // taken back), so the two agree once the form exists.
    bool flip_on_ = false;
    bool mirror_on_ = false;
    bool menu_on_ = false;
    bool ai_on_ = false;
    // The AI button keeps the form's text until a report changes it.
    bool ai_reported_ = false;
};

#endif
