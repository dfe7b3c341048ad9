#pragma once

#include <QScrollArea>

#include <map>
#include <vector>

class QCheckBox;

// A scrollable panel of channel check boxes in ascending channel order, laid
// out in as many 107-pixel columns as fit.
class CChannelSelWnd : public QScrollArea {
    Q_OBJECT
public:
    explicit CChannelSelWnd(QWidget* parent = nullptr);

    // Channel number to label; the boxes start unchecked.
    void SetChannels(const std::map<int, QString>& channels);
    void CheckAll(bool checked);
    void CheckChannels(const std::vector<int>& channels);
    std::vector<int> CheckedChannels() const;
    void EnableAll(bool enabled);
    QCheckBox* Box(int channel) const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layOut();

    QWidget* m_panel;
    std::map<int, QCheckBox*> m_boxes;
};
