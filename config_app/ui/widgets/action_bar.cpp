#include "ui/widgets/action_bar.h"

#include <QAction>
#include <QFrame>
#include <QToolButton>

#include "ui/widgets/flow_layout.h"

namespace {

constexpr int kIconSize = 16;

} // namespace

CActionBar::CActionBar(QWidget* parent)
    : QWidget(parent)
    , m_layout(new CFlowLayout(this))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The themes colour every tool button; a disabled one must still look disabled.
    setStyleSheet(QStringLiteral("QToolButton:disabled { color: palette(mid); }"));
}

QAction* CActionBar::AddAction(const QIcon& icon, const QString& text)
{
    auto* action = new QAction(icon, text, this);
    auto* button = new QToolButton(this);
    button->setDefaultAction(action);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setIconSize(QSize(kIconSize, kIconSize));
    button->setAutoRaise(true);
    connect(action, &QAction::changed, button, [action, button] { button->setVisible(action->isVisible()); });
    m_layout->addWidget(button);
    addAction(action); // its shortcut works while the bar is on screen
    return action;
}

void CActionBar::AddSeparator()
{
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    m_layout->addWidget(line);
}
