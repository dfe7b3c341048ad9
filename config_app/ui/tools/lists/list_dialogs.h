/*
 * Declares the three list dialogs. The black and white list dialogs build on CSwitchedListDlg,
 * which gives them the switch row and file import and export; they supply its hooks for the
 * switch, parsing, adding parsed entries and export text. The group dialog implements only Load,
 * deleteRow and clearEntries. Each dialog keeps m_entries as the list last read from the module;
 * deleteRow and, for the switched dialogs, exportText depend on it.
 */
#pragma once

#include <vector>

#include "models/network/list_files.h"
#include "ui/tools/lists/switched_list_dlg.h"

class QLineEdit;
class CHexNumberEdit;

// The module's black list: networks (PAN ID and channel mask) it will not join.
class CDevBlacklistDlg : public CSwitchedListDlg {
public:
    explicit CDevBlacklistDlg(CUiContext& ui, QWidget* parent = nullptr);

    void Load() override;
    void Add();

    CHexNumberEdit* PanIdEdit() const { return m_panId; }
    CHexNumberEdit* MaskEdit() const { return m_mask; }
    const std::vector<BlockedNetwork>& Entries() const { return m_entries; }

protected:
    bool deleteRow(int row) override;
    bool clearEntries() override;
    bool alterSwitch(bool get, int& value) override;
    Parsed parseFile(const QByteArray& content) override;
    bool addParsed(int index) override;
    // This writes m_entries, which is the list as last loaded and not a fresh read from the
    // module.
    QByteArray exportText() const override { return BlacklistFileText(m_entries); }

private:
    bool alter(int operation, BlockedNetwork entry);

    CHexNumberEdit* m_panId = nullptr;
    CHexNumberEdit* m_mask = nullptr;
    std::vector<BlockedNetwork> m_entries; // as last loaded
    std::vector<BlockedNetwork> m_parsed; // of the file being imported
};

// The coordinator's white list: the MAC addresses of the nodes it admits.
class CDevWhitelistDlg : public CSwitchedListDlg {
public:
    explicit CDevWhitelistDlg(CUiContext& ui, QWidget* parent = nullptr);

    void Load() override;
    void Add();

    QLineEdit* MacEdit() const { return m_mac; }
    const std::vector<NodeMac>& Entries() const { return m_entries; }

protected:
    bool deleteRow(int row) override;
    bool clearEntries() override;
    bool alterSwitch(bool get, int& value) override;
    Parsed parseFile(const QByteArray& content) override;
    bool addParsed(int index) override;
    QByteArray exportText() const override { return WhitelistFileText(m_entries); }

private:
    bool alter(int operation, const NodeMac& mac);

    QLineEdit* m_mac = nullptr;
    // Like m_entries in the black list, row i of the list shows element i.
    std::vector<NodeMac> m_entries;
    std::vector<NodeMac> m_parsed;
};

// The groups the module belongs to; read when the dialog opens.
class CDevGroupDlg : public CDevListDlg {
public:
    explicit CDevGroupDlg(CUiContext& ui, QWidget* parent = nullptr);

    void Load() override;
    void Add();

    CHexNumberEdit* GroupEdit() const { return m_group; }
    const std::vector<uint16_t>& Entries() const { return m_entries; }

protected:
    bool deleteRow(int row) override;
    bool clearEntries() override;

private:
    bool alter(int operation, uint16_t group);

    CHexNumberEdit* m_group = nullptr;
    // This is filled by a successful get and indexed by deleteRow.
    std::vector<uint16_t> m_entries;
};
