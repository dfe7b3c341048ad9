/*
 * reject and closeEvent both defer to RefuseClose, skipping the reject or ignoring the close event
 * while it returns true.
 */
#include "ui/widgets/guarded_dialog.h"

#include <QCloseEvent>

void CGuardedDialog::reject()
{
    if (!RefuseClose())
        QDialog::reject();
}

void CGuardedDialog::closeEvent(QCloseEvent* event)
{
    if (RefuseClose())
        event->ignore();
    else
        QDialog::closeEvent(event);
}
