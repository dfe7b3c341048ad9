/*
 * Keeps one check box per channel in a map keyed by channel number, so iteration and layout always
 * follow ascending channel order. The boxes sit on an inner panel that the scroll area does not
 * resize itself. layOut sizes that panel on every SetChannels and every resize, so the area
 * scrolls once the rows outgrow the viewport.
 */
#include "ui/tools/remote_search/channel_sel_wnd.h"

#include <QCheckBox>
#include <QResizeEvent>

#include <algorithm>

namespace {

constexpr int kMargin = 5;
constexpr int kBoxWidth = 105;
constexpr int kBoxHeight = 20;
constexpr int kColumnStep = 107;
constexpr int kRowStep = 22;
// Each new box gets an object name counting up from this value, in channel order.
constexpr int kFirstBoxId = 101;

} // namespace

CChannelSelWnd::CChannelSelWnd(QWidget* parent)
    : QScrollArea(parent)
    , m_panel(new QWidget)
{
    setObjectName(QStringLiteral("12321"));
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    m_panel->setPalette(white);
    m_panel->setAutoFillBackground(true);
    QFont font(QStringLiteral("微软雅黑"));
    font.setPointSizeF(8.2);
    m_panel->setFont(font);
    setWidget(m_panel);
    setWidgetResizable(false);
}

void CChannelSelWnd::SetChannels(const std::map<int, QString>& channels)
{
    // The old boxes are deleted before the new set is built, so repeated calls never leave stale
    // boxes on the panel.
    for (auto& [channel, box] : m_boxes)
        delete box;
    m_boxes.clear();
    int id = kFirstBoxId;
    for (const auto& [channel, label] : channels) {
        auto* box = new QCheckBox(label, m_panel);
        box->setObjectName(QString::number(id++));
        // A child added to a panel that is already visible is not shown automatically.
        box->show();
        m_boxes.emplace(channel, box);
    }
    layOut();
}

void CChannelSelWnd::CheckAll(bool checked)
{
    for (auto& [channel, box] : m_boxes)
        box->setChecked(checked);
}

void CChannelSelWnd::CheckChannels(const std::vector<int>& channels)
{
    for (auto& [channel, box] : m_boxes)
        box->setChecked(std::find(channels.begin(), channels.end(), channel) != channels.end());
}

std::vector<int> CChannelSelWnd::CheckedChannels() const
{
    std::vector<int> checked;
    for (const auto& [channel, box] : m_boxes) {
        if (box->isChecked())
            checked.push_back(channel);
    }
    return checked;
}

void CChannelSelWnd::EnableAll(bool enabled)
{
    for (auto& [channel, box] : m_boxes)
        box->setEnabled(enabled);
    setEnabled(enabled);
}

QCheckBox* CChannelSelWnd::Box(int channel) const
{
    const auto found = m_boxes.find(channel);
    // Returns nullptr for a channel that has no box.
    return found != m_boxes.end() ? found->second : nullptr;
}

void CChannelSelWnd::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    layOut();
}

void CChannelSelWnd::layOut()
{
    const int width = viewport()->width() - 2 * kMargin;
    // A column takes kColumnStep pixels, but the last one needs only kBoxWidth, which is two less;
    // that is why 2 is added. A 340-pixel viewport leaves 330, and 332 / 107 gives 3 columns. At
    // least one column is kept when the viewport is narrower.
    const int columns = std::max(1, (width + 2) / kColumnStep);
    int k = 0;
    for (auto& [channel, box] : m_boxes) {
        box->setGeometry(
            kMargin + (k % columns) * kColumnStep, kMargin + (k / columns) * kRowStep, kBoxWidth, kBoxHeight);
        ++k;
    }
    const int count = static_cast<int>(m_boxes.size());
    // There are (count - 1) / columns + 1 rows. With 7 boxes in 3 columns the height is 10 + 2 *
    // 22 + 20 = 74 pixels, where the 10 covers both margins.
    const int height = count == 0 ? 0 : 10 + ((count - 1) / columns) * kRowStep + kBoxHeight;
    m_panel->resize(std::max(width, kColumnStep) + 2 * kMargin, height);
}
