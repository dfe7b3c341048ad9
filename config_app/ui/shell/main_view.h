#pragma once

#include <QStackedWidget>

#include <map>

// The main view: one page at a time, each known by its hub window id.
class CMainView : public QStackedWidget {
    Q_OBJECT
public:
    explicit CMainView(QWidget* parent = nullptr);

    void AddPage(int id, QWidget* page);
    // Shows exactly the page with that id.
    bool ShowPage(int id);
    int CurrentPageId() const;
    QWidget* Page(int id) const;

private:
    std::map<int, QWidget*> m_pages;
};
