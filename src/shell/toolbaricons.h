// The pictures of the frame's tool buttons: the desktop icon theme's picture
// under its freedesktop name where there is one and the theme has it, else
// our own drawing (":/toolbar/NAME.svg", shipped in the program).
#pragma once

#include <QIcon>
#include <QString>
#include <QStringList>

namespace tavix {

struct ToolBarIconName {
    const char* Button;  // the tool button's name
    const char* Theme;   // freedesktop icon name; null when the naming has none
    const char* Own;     // our drawing
};

// Every tool button's names, in tool bar order.
const QList<ToolBarIconName>& ToolBarIconNames();

// The picture of a tool button; null only for a name not in the list.
QIcon ToolBarIcon(const QString& button);
// Our own drawing of a tool button (what ToolBarIcon falls back to).
QIcon OwnToolBarIcon(const QString& button);

// A desktop without an icon theme of its own (a bare window manager: Qt then
// only knows "hicolor") looks up theme names in GNOME's Adwaita when it is
// installed. Call before the first icon is looked up.
void ChooseIconTheme();

}  // namespace tavix
