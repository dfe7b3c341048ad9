#pragma once

#include <QByteArray>

#include <vector>

#include "ui/tools/lists/list_dlg.h"

class QGridLayout;
class QRadioButton;

// The black or white list: a list with a switch, exported to and imported from
// text files.
class CSwitchedListDlg : public CDevListDlg {
    Q_OBJECT
public:
    struct FileKeys {
        const char* importCaption;
        const char* exportCaption;
        const char* defaultName;
    };

    CSwitchedListDlg(CUiContext& ui, const Keys& keys, const FileKeys& fileKeys, QWidget* parent);

    void GetState();
    void SetState();
    // Checks the whole file, then adds its entries until one fails.
    void ImportFrom(const QString& path);
    void ExportTo(const QString& path);

    QRadioButton* EnabledRadio() const { return m_enabled; }
    QRadioButton* DisabledRadio() const { return m_disabled; }

protected:
    // The switch row (label, radios, get, set) on row 0 of `grid`.
    void addSwitchRow(QGridLayout* grid, const char* labelKey);
    // The delete, clear, import and export buttons on `row` of `grid`.
    void addFileButtons(QGridLayout* grid, int row);

    // Reads (get) or writes the switch; false when the module refused.
    virtual bool alterSwitch(bool get, int& value) = 0;
    struct Parsed {
        int entries = 0;
        std::vector<int> badLines;
    };
    virtual Parsed parseFile(const QByteArray& content) = 0;
    virtual bool addParsed(int index) = 0; // entry `index` of the last parsed file
    virtual QByteArray exportText() const = 0;

private:
    void chooseImport();
    void chooseExport();
    void importFailed(const QString& text);

    FileKeys m_fileKeys;
    QRadioButton* m_enabled = nullptr;
    QRadioButton* m_disabled = nullptr;
};
