/*
 * Pairs a tab bar with a stacked widget, so a tab's index is also its page's index. Clicks on the
 * bar reach Select through onBarChanged, which asks the guard, keeps m_current, the bar and the
 * page in step, and emits currentChanged only for a switch it accepts.
 */
#include "ui/widgets/tab_ctrl_ex.h"

#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

CTabCtrlEx::CTabCtrlEx(QWidget* parent)
    : QWidget(parent)
    , m_bar(new QTabBar(this))
    , m_pages(new QStackedWidget(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 0, 1, 1);
    layout->setSpacing(0);
    m_bar->setExpanding(false);
    m_bar->setMinimumHeight(kHeaderHeight);
    m_bar->setStyleSheet(QStringLiteral("QTabBar::tab:selected { font-weight: bold; }"));
    m_pages->setFrameShape(QFrame::Box);
    layout->addWidget(m_bar);
    layout->addWidget(m_pages, 1);
    connect(m_bar, &QTabBar::currentChanged, this, &CTabCtrlEx::onBarChanged);
}

void CTabCtrlEx::AddPage(const QString& caption, QWidget* page)
{
    m_pages->addWidget(page);
    // The bar emits currentChanged when its first tab is added; blocking it keeps that from
    // reaching Select, so the first page becomes current here without emitting currentChanged.
    const QSignalBlocker block(m_bar);
    m_bar->addTab(caption);
    if (m_current < 0) {
        m_current = 0;
        m_bar->setCurrentIndex(0);
        m_pages->setCurrentIndex(0);
    }
}

int CTabCtrlEx::PageCount() const
{
    return m_pages->count();
}

QWidget* CTabCtrlEx::CurrentPage() const
{
    return m_pages->currentWidget();
}

bool CTabCtrlEx::Select(int index)
{
    if (index == m_current || index < 0 || index >= PageCount())
        return false;
    if (m_refuse && m_refuse(index)) {
        // A click has already moved the bar, so a refused switch moves it back to the old tab,
        // with signals blocked so the reset does not re-enter Select.
        const QSignalBlocker block(m_bar);
        m_bar->setCurrentIndex(m_current);
        return false;
    }
    m_current = index;
    {
        const QSignalBlocker block(m_bar);
        m_bar->setCurrentIndex(index);
    }
    m_pages->setCurrentIndex(index);
    emit currentChanged(index);
    return true;
}

void CTabCtrlEx::onBarChanged(int index)
{
    Select(index);
}
