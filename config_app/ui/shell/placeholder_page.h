#pragma once

#include <QWidget>

#include "hub/hub_window.h"

// A page of the main view whose tool comes with a later part of the program
// (demo, range test, topology): registered under its window id, it shows the
// page's title and takes no events yet.
class CPlaceholderPage : public QWidget, public IHubWindow {
    Q_OBJECT
public:
    CPlaceholderPage(const QString& title, QWidget* parent = nullptr);

    void OnHubEvent(const HubEvent&) override { }
};
