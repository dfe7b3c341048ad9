#pragma once

#include <QDialog>

#include <memory>
#include <vector>

#include "models/terminal/command_file.h"

class QLineEdit;
class QTabWidget;
class QTableView;
class CCommandStore;
class CCommandTableModel;
class CTerminalSender;
struct CUiContext;

// The command list: named byte sequences per protocol, one tab each, kept in
// "cmd.xml" (with the shipped "cmd_default.xml" as fallback), sent with a click.
// Closing saves every tab and hides the dialog.
class CCommandDlg : public QDialog {
    Q_OBJECT
public:
    // store: where the lists live (null: the program's "cmd.xml" and "cmd_default.xml").
    CCommandDlg(CUiContext& ui, CTerminalSender& sender, QWidget* parent = nullptr,
        std::unique_ptr<CCommandStore> store = nullptr);
    ~CCommandDlg() override;

    // Reads the lists again; every tab is rebuilt.
    void Reload();
    // Writes every tab (and the protocols not shown) to "cmd.xml". A file that
    // cannot be written is reported; the edits stay in the dialog.
    bool SaveAll();
    // The tab titled `name` (ignoring case), else the first.
    void SelectProtocol(const QString& name);

    void AddCommand();
    void RemoveSelected();
    void RestoreDefault();
    void ApplyFilter(const QString& filter);
    bool SendRow(int tab, int row);

    QTabWidget* Tabs() const { return m_tabs; }
    QTableView* TableAt(int tab) const;
    CCommandTableModel* ModelAt(int tab) const;
    QLineEdit* Filter() const { return m_filter; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void addTab(const CommandProtocol& protocol);
    QTableView* currentTable() const;
    void closeAndSave();

    CUiContext& m_ui;
    CTerminalSender& m_sender;
    std::unique_ptr<CCommandStore> m_store;
    QTabWidget* m_tabs;
    QLineEdit* m_filter;
    std::vector<CCommandTableModel*> m_models; // one per tab, owned by their tables
    std::vector<CommandProtocol> m_extra; // read but not shown, written back
};
