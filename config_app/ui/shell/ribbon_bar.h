#pragma once

#include <QWidget>

#include <map>

class QAction;
class QMenu;
class QToolButton;
class QFrame;
struct CUiContext;

// The ribbon: one tab of grouped large-icon buttons (pages, layout, frame tools),
// the system menu, and the theme, language, about, expand and minimize buttons
// in the corner. Minimizing hides the row of groups.
class CRibbonBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kGroupDevice = 112;
    static constexpr int kGroupLayout = 122;
    static constexpr int kGroupTools = 129;

    CRibbonBar(const CUiContext& ui, QWidget* parent = nullptr);

    QAction* Action(int command) const;
    QToolButton* Button(int command) const;
    QWidget* Group(int id) const;
    QMenu* ThemeMenu() const { return m_themeMenu; }
    QMenu* LanguageMenu() const { return m_languageMenu; }
    QAction* ExitAction() const { return m_exit; }

    void SetMinimized(bool minimized);
    bool IsMinimized() const { return m_minimized; }
    // The page button shown pressed.
    void SetCurrentPage(int command);

signals:
    void commandTriggered(int command);

private:
    QWidget* buildTabRow();
    QWidget* buildGroupRow();
    QFrame* buildGroup(int id, const char* captionKey, std::initializer_list<std::pair<int, const char*>> buttons);
    QToolButton* cornerButton(int command, const char* tipKey);
    QAction* addAction(int command, const QString& caption);

    const CUiContext& m_ui;
    std::map<int, QAction*> m_actions;
    std::map<int, QToolButton*> m_buttons;
    std::map<int, QWidget*> m_groups;
    QWidget* m_groupRow = nullptr;
    QMenu* m_themeMenu = nullptr;
    QMenu* m_languageMenu = nullptr;
    QAction* m_exit = nullptr;
    bool m_minimized = false;
};
