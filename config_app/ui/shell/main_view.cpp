/*
 * A stacked widget that keeps its own id-to-page map alongside Qt's stack, so pages are found and
 * shown by hub window id instead of stack index.
 */
#include "ui/shell/main_view.h"

CMainView::CMainView(QWidget* parent)
    : QStackedWidget(parent)
{
    setFrameShape(QFrame::StyledPanel);
}

void CMainView::AddPage(int id, QWidget* page)
{
    page->setObjectName(QStringLiteral("page%1").arg(id));
    m_pages[id] = page;
    addWidget(page);
}

bool CMainView::ShowPage(int id)
{
    QWidget* page = Page(id);
    if (page == nullptr)
        return false;
    setCurrentWidget(page);
    return true;
}

int CMainView::CurrentPageId() const
{
    for (const auto& [id, page] : m_pages)
        if (page == currentWidget())
            return id;
    // Returns 0 when no mapped page is current, for example in an empty view.
    return 0;
}

QWidget* CMainView::Page(int id) const
{
    const auto it = m_pages.find(id);
    return it != m_pages.end() ? it->second : nullptr;
}
