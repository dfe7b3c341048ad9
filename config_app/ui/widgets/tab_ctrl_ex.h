#pragma once

#include <QWidget>

#include <functional>

class QTabBar;
class QStackedWidget;

// The connection view's tab strip: pages with captions, one shown at a time. A
// switch is first put to the guard, which may refuse it.
class CTabCtrlEx : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeaderHeight = 30;

    explicit CTabCtrlEx(QWidget* parent = nullptr);

    // The first page becomes current.
    void AddPage(const QString& caption, QWidget* page);
    // Ignored (false) for the current, a negative or a too large index, and when
    // the guard refuses.
    bool Select(int index);
    int CurrentIndex() const { return m_current; }
    QWidget* CurrentPage() const;
    int PageCount() const;
    QTabBar* TabBar() const { return m_bar; }
    // Returns true to refuse a switch to `index`.
    void SetSwitchGuard(std::function<bool(int index)> refuse) { m_refuse = std::move(refuse); }

signals:
    void currentChanged(int index);

private:
    void onBarChanged(int index);

    QTabBar* m_bar;
    QStackedWidget* m_pages;
    std::function<bool(int)> m_refuse;
    int m_current = -1;
};
