// SPDX-License-Identifier: MIT
#ifndef PTZ_WIDGETS_PANELSTYLE_H
#define PTZ_WIDGETS_PANELSTYLE_H

#include <QProxyStyle>

// The look of the control panel's buttons and sliders, drawn by code so
// that no style sheet has to be parsed, matched and polished for them at
// start-up. Everything else (text, focus frames, icons, what a widget does
// with the mouse) comes from the application's style underneath.
//
// - Push buttons: a dark key with a one-pixel frame, lighter at the top and
//   left, darkest at the bottom and two pixels wide at the right, corners
//   rounded by a pixel; lighter when checked and again under the pointer.
//   A flat push button has the key's background and corners, no frame.
// - Tool buttons: the same key as a toggle, grey when off, light grey when
//   on or under the pointer.
// - Horizontal sliders: a three-pixel light groove and a blue, rounded
//   handle with a vertical gradient (grey when disabled).
// The labels of both buttons are light whatever the state.
// - Lines (horizontal or vertical frames): a strip of the line's window
//   colour under the sunken line the application's style draws in the
//   line's light and dark colours. Unlike a filled background, the strip
//   leaves the line see-through to the panel's own painting around it.
class PanelStyle : public QProxyStyle
{
public:
    // The one instance the panels share; the application object owns it.
    static PanelStyle *shared();

    // Gives each push button, tool button, slider and line directly inside
    // the panel this style. The panel's other widgets (its combo box and the
    // combo's popup, and any dialog it opens) keep the application's style.
    static void applyTo(QWidget *panel);

    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                            QPainter *painter, const QWidget *widget = nullptr) const override;
    QRect subElementRect(SubElement element, const QStyleOption *option,
                         const QWidget *widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option,
                         SubControl subControl, const QWidget *widget = nullptr) const override;

private:
    PanelStyle() = default;
};

#endif
