#pragma once

#include <QWidget>

class QAction;
class QIcon;
class CFlowLayout;

// A bar of buttons for actions that wraps into more rows when the window is
// narrow, so no command hides behind an overflow menu. A button shows and hides
// with its action.
class CActionBar : public QWidget {
    Q_OBJECT
public:
    explicit CActionBar(QWidget* parent = nullptr);

    QAction* AddAction(const QIcon& icon, const QString& text);
    void AddSeparator();

private:
    CFlowLayout* m_layout;
};
