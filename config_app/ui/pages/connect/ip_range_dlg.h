#pragma once

#include <QDialog>

#include <cstdint>

struct CUiContext;
class QLineEdit;

// Asks for the range of IPv4 addresses the Ethernet page searches one by one.
class CIpRangeDlg : public QDialog {
    Q_OBJECT
public:
    CIpRangeDlg(CUiContext& ui, uint32_t start, uint32_t end, QWidget* parent = nullptr);

    uint32_t Start() const { return m_start; }
    uint32_t End() const { return m_end; }
    QLineEdit* StartEdit() const { return m_startEdit; }
    QLineEdit* EndEdit() const { return m_endEdit; }

    // Reads both addresses; closes with OK when the end is not below the start.
    void accept() override;

    // A dotted IPv4 address as a number, first octet most significant; false for
    // anything else.
    static bool ParseAddress(const QString& text, uint32_t& address);

private:
    CUiContext& m_ui;
    uint32_t m_start;
    uint32_t m_end;
    QLineEdit* m_startEdit;
    QLineEdit* m_endEdit;
};
