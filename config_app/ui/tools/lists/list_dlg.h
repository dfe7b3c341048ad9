#pragma once

#include <QDialog>

#include "hub/hub_window.h"

class QTreeWidget;
struct CUiContext;

// A count put into a translated text at its "%d" (or "%s").
QString CountText(QString format, int count);

// A list-shaped setting of the module (groups, black list, white list): every
// change is one request to the module, after which the list is read again.
class CDevListDlg : public QDialog, public IHubWindow {
    Q_OBJECT
public:
    struct Keys {
        const char* askDelete; // format with the number of rows
        const char* askClear;
    };

    CDevListDlg(CUiContext& ui, const Keys& keys, QWidget* parent);

    void OnHubEvent(const HubEvent&) override { }
    // Empties the list and fills it with the module's entries.
    virtual void Load() = 0;
    // Asks, then deletes the selected rows top to bottom until one fails.
    void DeleteSelected();
    void ClearAll();

    QTreeWidget* List() const { return m_list; }

protected:
    // The list with a first "serial_number" column and the other headers.
    QTreeWidget* makeList(const QStringList& headers);
    void appendRow(const QStringList& texts);
    virtual bool deleteRow(int row) = 0;
    virtual bool clearEntries() = 0;

    CUiContext& m_ui;

private:
    Keys m_keys;
    QTreeWidget* m_list = nullptr;
};
