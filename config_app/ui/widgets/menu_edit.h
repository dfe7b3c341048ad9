#pragma once

#include <QLineEdit>

#include <memory>

class QMenu;
struct CUiContext;

// An edit box whose context menu (right click or the menu key) has translated
// undo, copy, cut, clear, paste and select-all items.
class CMenuEdit : public QLineEdit {
    Q_OBJECT
public:
    CMenuEdit(const CUiContext& ui, QWidget* parent = nullptr);

    // The menu as it would open now.
    std::unique_ptr<QMenu> CreateMenu();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    const CUiContext& m_ui;
};
