#pragma once

#include "core/theming/SystemPalette.h"
#include "platform/qt/gui/QtSystemAppearance.h"

#include <QApplication>
#include <QColor>
#include <QPalette>
#include <QString>

namespace ovrik::test {

// Desktop looks as users have them: a colour scheme of the desktop, which the toolkit's KDE
// platform theme reads from kdeglobals. Two light ones and two dark ones:
// - light: Breeze, the desktop's default light scheme;
// - lightBlue: "Blue Grey", a light scheme on a blue-grey window whose selection colour is a deep
//   blue meant for fills, as theme tools offer;
// - dark: Breeze Dark, the desktop's default dark scheme;
// - darker: "Near Black", a dark scheme on an almost black window with dimmer text and a deep
//   blue selection.
enum class Look { light, lightBlue, dark, darker };

inline const char* lookName(Look look) {
    switch (look) {
    case Look::light:
        return "light";
    case Look::lightBlue:
        return "light-blue";
    case Look::dark:
        return "dark";
    case Look::darker:
        return "darker";
    }
    return "";
}

// The colour groups of a scheme that the platform theme reads, as kdeglobals has them.
struct DesktopScheme {
    const char* name;
    QColor window, windowText;            // [Colors:Window]
    QColor view, viewAlternate, viewText; // [Colors:View]
    QColor link, visited;                 // [Colors:View]
    QColor button, buttonText;            // [Colors:Button]
    QColor selection, selectionText;      // [Colors:Selection]
    QColor tooltip, tooltipText;          // [Colors:Tooltip]

    // The scheme as the desktop writes it to kdeglobals, with `font` ("DejaVu Sans,12,-1,5,50,0,0,0,0,0")
    // as the general font when one is given.
    QString kdeglobals(const QString& font = {}) const {
        auto rgb = [](const QColor& c) {
            return QStringLiteral("%1,%2,%3").arg(c.red()).arg(c.green()).arg(c.blue());
        };
        QString out =
            QStringLiteral("[General]\nColorScheme=%1\n").arg(QString::fromLatin1(name).remove(' '));
        if (!font.isEmpty())
            out += QStringLiteral("font=%1\n").arg(font);
        out += QStringLiteral("\n[Colors:Button]\nBackgroundNormal=%1\nForegroundNormal=%2\n")
                   .arg(rgb(button), rgb(buttonText));
        out += QStringLiteral("\n[Colors:Selection]\nBackgroundNormal=%1\nForegroundNormal=%2\n")
                   .arg(rgb(selection), rgb(selectionText));
        out += QStringLiteral("\n[Colors:Tooltip]\nBackgroundNormal=%1\nForegroundNormal=%2\n")
                   .arg(rgb(tooltip), rgb(tooltipText));
        out +=
            QStringLiteral("\n[Colors:View]\nBackgroundAlternate=%1\nBackgroundNormal=%2\nForegroundLink=%3\n"
                           "ForegroundNormal=%4\nForegroundVisited=%5\n")
                .arg(rgb(viewAlternate), rgb(view), rgb(link), rgb(viewText), rgb(visited));
        out += QStringLiteral("\n[Colors:Window]\nBackgroundNormal=%1\nForegroundNormal=%2\n")
                   .arg(rgb(window), rgb(windowText));
        return out;
    }

    // The palette the toolkit's KDE platform theme (Qt 6.4) makes of the scheme: the groups' colours
    // for the normal roles, the disabled and bevel roles worked out from the button colour, and the
    // roles it reads nothing for (the placeholder text, the shadow) left at the toolkit's light
    // defaults, whatever the scheme: black placeholder text at half strength on a dark scheme too.
    QPalette palette() const {
        QPalette p(Qt::black, QColor(0xef, 0xef, 0xef));
        p.setColor(QPalette::BrightText, Qt::white);
        p.setColor(QPalette::Shadow, QColor(0x76, 0x76, 0x76));
        p.setColor(QPalette::Disabled, QPalette::Shadow, QColor(0xb1, 0xb1, 0xb1));
        p.setColor(QPalette::PlaceholderText, QColor(0, 0, 0, 128));
        p.setColor(QPalette::NoRole, Qt::black);
        p.setColor(QPalette::Button, button);
        p.setColor(QPalette::Window, window);
        p.setColor(QPalette::Text, viewText);
        p.setColor(QPalette::WindowText, windowText);
        p.setColor(QPalette::Base, view);
        p.setColor(QPalette::Highlight, selection);
        p.setColor(QPalette::HighlightedText, selectionText);
        p.setColor(QPalette::AlternateBase, viewAlternate);
        p.setColor(QPalette::ButtonText, buttonText);
        p.setColor(QPalette::Link, link);
        p.setColor(QPalette::LinkVisited, visited);
        p.setColor(QPalette::ToolTipBase, tooltip);
        p.setColor(QPalette::ToolTipText, tooltipText);
        const bool light = button.value() > 128;
        const QColor dark = button.darker(light ? 200 : 50), dark150 = button.darker(light ? 150 : 75);
        const QColor light150 = button.lighter(light ? 150 : 75), lightest = button.lighter(light ? 200 : 50);
        for (auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
            p.setColor(QPalette::Disabled, role, dark);
        for (auto role : {QPalette::Button, QPalette::Base, QPalette::Window})
            p.setColor(QPalette::Disabled, role, button);
        p.setColor(QPalette::Disabled, QPalette::BrightText, Qt::white);
        p.setColor(QPalette::Disabled, QPalette::Highlight, dark150);
        p.setColor(QPalette::Disabled, QPalette::HighlightedText, light150);
        p.setColor(QPalette::Light, lightest);
        p.setColor(QPalette::Midlight, light150);
        p.setColor(QPalette::Mid, dark150);
        p.setColor(QPalette::Dark, dark);
        return p;
    }
};

inline const DesktopScheme& schemeOf(Look look) {
    static const DesktopScheme breeze{"Breeze",        {239, 240, 241}, {35, 38, 41},   {255, 255, 255},
                                      {247, 247, 247}, {35, 38, 41},    {41, 128, 185}, {155, 89, 182},
                                      {252, 252, 252}, {35, 38, 41},    {61, 174, 233}, {255, 255, 255},
                                      {247, 247, 247}, {35, 38, 41}};
    static const DesktopScheme blueGrey{"Blue Grey",     {214, 222, 231}, {16, 24, 32},   {246, 248, 250},
                                        {234, 239, 244}, {16, 24, 32},    {26, 95, 170},  {110, 60, 150},
                                        {226, 232, 239}, {16, 24, 32},    {48, 140, 198}, {255, 255, 255},
                                        {246, 248, 250}, {16, 24, 32}};
    static const DesktopScheme breezeDark{"Breeze Dark", {32, 35, 38},    {252, 252, 252}, {20, 22, 24},
                                          {29, 31, 34},  {252, 252, 252}, {29, 153, 243},  {155, 89, 182},
                                          {41, 44, 48},  {252, 252, 252}, {61, 174, 233},  {252, 252, 252},
                                          {41, 44, 48},  {252, 252, 252}};
    static const DesktopScheme nearBlack{"Near Black", {14, 14, 16},    {215, 215, 215}, {6, 6, 8},
                                         {20, 20, 23}, {215, 215, 215}, {58, 140, 220},  {160, 110, 200},
                                         {28, 28, 31}, {215, 215, 215}, {21, 91, 128},   {255, 255, 255},
                                         {28, 28, 31}, {215, 215, 215}};
    switch (look) {
    case Look::light:
        return breeze;
    case Look::lightBlue:
        return blueGrey;
    case Look::dark:
        return breezeDark;
    case Look::darker:
        return nearBlack;
    }
    return breeze;
}

// A desktop look for the views built while it lives: the toolkit's palette as the desktop's
// scheme gives it, and the system colours resolved from it, as the program follows the desktop.
class DesktopLook {
public:
    explicit DesktopLook(bool dark) : DesktopLook(dark ? Look::dark : Look::light) {}
    explicit DesktopLook(Look look) : palette_(QApplication::palette()), system_(SystemPalette::current()) {
        QApplication::setPalette(schemeOf(look).palette());
        SystemPalette::setCurrent(SystemPalette::from(qt::QtSystemAppearance()));
    }
    ~DesktopLook() {
        QApplication::setPalette(palette_);
        SystemPalette::setCurrent(system_);
    }

private:
    QPalette palette_;
    SystemPalette system_;
};

} // namespace ovrik::test
