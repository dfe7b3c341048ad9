#pragma once

#include <QPointer>
#include <QWidget>

// A modeless tool window kept for the life of its owner: the owner's child of
// type T, made by `make` on first use (tools opened without an owner share one
// window). Each use shows it centred on the owner and brings it to the front.
template <typename T, typename Make> T* ShowToolWindow(QWidget* owner, Make make)
{
    static QPointer<T> unowned;
    T* window = owner ? owner->findChild<T*>(QString(), Qt::FindDirectChildrenOnly) : unowned.data();
    if (window == nullptr) {
        window = make(owner);
        if (owner == nullptr)
            unowned = window;
    }
    if (owner != nullptr)
        window->move(owner->window()->frameGeometry().center() - window->rect().center());
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}
