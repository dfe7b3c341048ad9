/*
 * Shows a modal QMessageBox for the program's messages. It maps the icon kind and the MB_ bit
 * flags to Qt's types, runs the box, and maps the pressed Qt button back to its flag.
 */
#include "ui/shell/qt_message_sink.h"

#include <QApplication>
#include <QMessageBox>

#include "foundation/window.h"

namespace {

QMessageBox::Icon boxIcon(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Information: return QMessageBox::Information;
    case MessageIcon::Warning: return QMessageBox::Warning;
    case MessageIcon::Error: return QMessageBox::Critical;
    case MessageIcon::Question: return QMessageBox::Question;
    default: return QMessageBox::NoIcon;
    }
}

constexpr std::pair<int, QMessageBox::StandardButton> kButtons[] = {
    { MB_OK, QMessageBox::Ok },
    { MB_YES, QMessageBox::Yes },
    { MB_NO, QMessageBox::No },
    { MB_CANCEL, QMessageBox::Cancel },
};

} // namespace

int CQtMessageSink::Show(
    const QString& text, const QString& caption, MessageIcon icon, int buttons, IWindow* owner, int languageId)
{
    // With no owner widget, the box is parented to the active window, or to none if there is no
    // active window.
    auto* parent = dynamic_cast<QWidget*>(owner);
    if (parent == nullptr)
        parent = QApplication::activeWindow();
    QMessageBox box(boxIcon(icon), caption, text, QMessageBox::NoButton, parent);
    // Language 1033 gets an English locale; every other id gets Chinese.
    box.setLocale(QLocale(languageId == 1033 ? QLocale::English : QLocale::Chinese));
    for (auto [flag, button] : kButtons)
        if (buttons & flag)
            box.addButton(button);
    // When no flag matched, an OK button is added so the box always has a way out.
    if (box.buttons().isEmpty())
        box.addButton(QMessageBox::Ok);
    const int pressed = box.exec();
    for (auto [flag, button] : kButtons)
        if (pressed == button)
            return flag;
    // If the result matches no listed button, this reports Cancel when Cancel was offered,
    // otherwise OK.
    return (buttons & MB_CANCEL) ? MB_CANCEL : MB_OK;
}
