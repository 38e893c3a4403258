// SPDX-License-Identifier: MIT
// The yardstick of the start-up benchmark: a plain Qt Widgets window with a
// few labels and a combo box, so that fonts and a style are loaded as in
// any program with a form.

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    for (const char *text : {"Device", "Zoom", "Focus"})
        layout->addWidget(new QLabel(QString::fromLatin1(text)));
    auto *box = new QComboBox;
    box->addItems({QStringLiteral("Camera A"), QStringLiteral("Camera B")});
    layout->addWidget(box);
    window.show();
    return app.exec();
}
