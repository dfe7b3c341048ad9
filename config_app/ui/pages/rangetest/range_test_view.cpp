/*
 * Wraps the range test in a resizable, frameless scroll area and passes every hub event straight
 * on to it.
 */
#include "ui/pages/rangetest/range_test_view.h"

#include "ui/pages/rangetest/range_test_dlg.h"

CRangeTestView::CRangeTestView(CUiContext& ui, QWidget* parent)
    : QScrollArea(parent)
    , m_dlg(new CRangeTestDlg(ui))
{
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setWidget(m_dlg);
}

void CRangeTestView::OnHubEvent(const HubEvent& event)
{
    m_dlg->OnHubEvent(event);
}
